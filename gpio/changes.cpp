// A pin's change reader: the runtime's GpioChangeReader, which records each change of the pin
// with its time and edge into a buffer of its own, read and waited for here.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "gpio.h"

#include "common/failure.h"

namespace orv {

using namespace ABI::Windows::Devices::Gpio;
using ABI::Windows::Foundation::AsyncStatus;
using ABI::Windows::Foundation::IAsyncAction;
using ABI::Windows::Foundation::IAsyncActionCompletedHandler;
using ABI::Windows::Foundation::IAsyncInfo;
using ABI::Windows::Foundation::IClosable;
using ABI::Windows::Foundation::IID_IAsyncActionCompletedHandler;
using ABI::Windows::Foundation::IID_IAsyncInfo;
using ABI::Windows::Foundation::IID_IClosable;

namespace {

const HRESULT kNoMoreItems = HRESULT_FROM_WIN32(259);  // ERROR_NO_MORE_ITEMS

// The factory of the GpioChangeReader class (the runtime initialized on the calling thread first
// when the library has not done so there). With s.mutex held.
ComPtr<IGpioChangeReaderFactory> ReaderFactory(GpioState& s) {
    if (!InitializeRuntimeHere(s)) return {};
    static const WCHAR name[] = ORV_GPIO_CHANGE_READER_CLASS;
    HSTRING_HEADER header;
    HSTRING className = nullptr;
    if (FAILED(RecordHr("WindowsCreateStringReference",
                        WindowsCreateStringReference(name, static_cast<UINT32>(sizeof(name) / sizeof(WCHAR) - 1),
                                                     &header, &className))))
        return {};
    ComPtr<IGpioChangeReaderFactory> factory;
    if (FAILED(RecordHr("RoGetActivationFactory",
                        RoGetActivationFactory(className, IID_IGpioChangeReaderFactory, factory.put_void()))))
        return {};
    return factory;
}

// The reader of a pin named before, or null (noted).
PinRecord* ReaderRecord(GpioState& s, int32_t pinNumber) {
    PinRecord* record = FindPinRecord(s, pinNumber, false);
    if (!record || !record->reader) {
        NoteCheck("no change reader runs on pin %lld", pinNumber);
        return nullptr;
    }
    return record;
}

// Told when the wait for a change ends; shared by the waiting export and the runtime, which may
// invoke it on any thread, even after the export gave up waiting.
class WaitEnded final : public IAsyncActionCompletedHandler, public IAgileObject {
public:
    // The first use of a mutex or condition variable allocates it on Windows: done here, on the
    // waiting thread, before the runtime can invoke the handler on another.
    WaitEnded() {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, std::chrono::milliseconds(0));
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IAsyncActionCompletedHandler)
            *out = static_cast<IAsyncActionCompletedHandler*>(this);
        else if (riid == IID_IAgileObject)
            *out = static_cast<IAgileObject*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(IAsyncAction*, AsyncStatus status) override {
        std::lock_guard lock(mutex_);
        status_ = status;
        ended_ = true;
        cv_.notify_all();
        return S_OK;
    }

    // The action's end, or none when `timeoutMs` passed first (INFINITE: no limit).
    std::optional<AsyncStatus> Wait(uint32_t timeoutMs) {
        std::unique_lock lock(mutex_);
        auto ended = [&] { return ended_; };
        if (timeoutMs == INFINITE)
            cv_.wait(lock, ended);
        else if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended))
            return std::nullopt;
        return status_;
    }

private:
    std::atomic<ULONG> refs_{1};
    std::mutex mutex_;
    std::condition_variable cv_;
    bool ended_ = false;
    AsyncStatus status_ = ABI::Windows::Foundation::AsyncStatus_Started;
};

}  // namespace

OrvStatus StartChangeReader(int32_t pinNumber, uint32_t capacity) {
    if (capacity == 0 || capacity > INT32_MAX) {
        NoteCheck("the capacity %lld is outside 1..2147483647", capacity);
        return ORV_STATUS_INVALID_PARAMETER;
    }
    GpioState& s = State();
    std::lock_guard lock(s.mutex);
    PinRecord* record = FindPinRecord(s, pinNumber, true);
    if (!record || !record->pin) return ORV_STATUS_ERROR;
    if (record->reader) {
        NoteCheck("a change reader already runs on pin %lld", pinNumber);
        return ORV_STATUS_ERROR;
    }
    ComPtr<IGpioChangeReaderFactory> factory = ReaderFactory(s);
    if (!factory) return ORV_STATUS_ERROR;
    ComPtr<IGpioChangeReader> reader;
    if (FAILED(RecordHr("GpioChangeReader.Create",
                        factory->CreateWithCapacity(record->pin.get(), static_cast<INT32>(capacity),
                                                    reader.put()))))
        return ORV_STATUS_ERROR;
    // Both edges (a reader records falling ones only until told otherwise), then recording.
    if (FAILED(RecordHr("GpioChangeReader.Polarity", reader->put_Polarity(GpioChangePolarity_Both))) ||
        FAILED(RecordHr("GpioChangeReader.Start", reader->Start()))) {
        if (auto closable = reader.query<IClosable>(IID_IClosable)) closable->Close();
        return ORV_STATUS_ERROR;
    }
    record->reader = std::move(reader);
    return ORV_STATUS_SUCCESS;
}

OrvStatus ReadChanges(int32_t pinNumber, VorskChangeRecord* records, uint32_t capacity,
                      uint32_t* count, int32_t* overflowed) {
    if (!count || !overflowed || (!records && capacity != 0)) {
        NoteCheck("a result argument is null");
        return ORV_STATUS_INVALID_PARAMETER;
    }
    *count = 0;
    *overflowed = 0;
    GpioState& s = State();
    std::lock_guard lock(s.mutex);
    PinRecord* record = ReaderRecord(s, pinNumber);
    if (!record) return ORV_STATUS_ERROR;
    IGpioChangeReader* reader = record->reader.get();
    // Taking a record clears the flag: it is read before, and again after for changes dropped
    // meanwhile.
    boolean before = 0, after = 0;
    if (FAILED(RecordHr("GpioChangeReader.IsOverflowed", reader->get_IsOverflowed(&before))))
        return ORV_STATUS_ERROR;
    OrvStatus status = ORV_STATUS_SUCCESS;
    while (*count < capacity) {
        GpioChangeRecord r{};
        HRESULT hr = reader->GetNextItem(&r);
        if (hr == kNoMoreItems) break;
        if (FAILED(RecordHr("GpioChangeReader.GetNextItem", hr))) {
            status = ORV_STATUS_ERROR;  // the records taken so far are the caller's all the same
            break;
        }
        records[*count].time100ns = r.RelativeTime.Duration;
        records[*count].edge = r.Edge;
        ++*count;
    }
    if (status == ORV_STATUS_SUCCESS &&
        FAILED(RecordHr("GpioChangeReader.IsOverflowed", reader->get_IsOverflowed(&after))))
        status = ORV_STATUS_ERROR;
    *overflowed = before || after;
    return status;
}

OrvStatus WaitForChange(int32_t pinNumber, uint32_t timeoutMs) {
    ComPtr<IGpioChangeReader> reader;
    {
        GpioState& s = State();
        std::lock_guard lock(s.mutex);
        PinRecord* record = ReaderRecord(s, pinNumber);
        if (!record) return ORV_STATUS_ERROR;
        reader = record->reader;
    }
    // Without the lock: the other exports go on meanwhile (one may stop the reader, which
    // cancels the wait).
    boolean empty = 1;
    if (FAILED(RecordHr("GpioChangeReader.IsEmpty", reader->get_IsEmpty(&empty))))
        return ORV_STATUS_ERROR;
    if (!empty) return ORV_STATUS_SUCCESS;
    ComPtr<IAsyncAction> action;
    if (FAILED(RecordHr("GpioChangeReader.WaitForItemsAsync", reader->WaitForItemsAsync(1, action.put()))))
        return ORV_STATUS_ERROR;
    auto ended = ComPtr<IAsyncActionCompletedHandler>::Attach(new WaitEnded);
    if (FAILED(RecordHr("IAsyncAction.Completed", action->put_Completed(ended.get()))))
        return ORV_STATUS_ERROR;
    std::optional<AsyncStatus> status = static_cast<WaitEnded*>(ended.get())->Wait(timeoutMs);
    auto info = action.query<IAsyncInfo>(IID_IAsyncInfo);
    if (!status) {
        // Cancelled; whenever the runtime ends it, the handler it holds is still there to be told.
        if (info) {
            info->Cancel();
            info->Close();
        }
        // The wait's own failure: its time ran out (HRESULT_FROM_WIN32(ERROR_TIMEOUT)).
        NoteFailure("GpioChangeReader.WaitForItemsAsync", 0x800705B4u);
        return ORV_STATUS_ERROR;
    }
    HRESULT error = S_OK;
    if (*status != ABI::Windows::Foundation::AsyncStatus_Completed && info) info->get_ErrorCode(&error);
    if (info) info->Close();
    if (*status == ABI::Windows::Foundation::AsyncStatus_Completed) return ORV_STATUS_SUCCESS;
    if (*status == ABI::Windows::Foundation::AsyncStatus_Canceled)
        NoteCheck("the change reader of pin %lld was stopped during the wait", pinNumber);
    else
        RecordHr("GpioChangeReader.WaitForItemsAsync", FAILED(error) ? error : E_FAIL);
    return ORV_STATUS_ERROR;
}

OrvStatus StopChangeReader(int32_t pinNumber) {
    ComPtr<IGpioChangeReader> reader;
    {
        GpioState& s = State();
        std::lock_guard lock(s.mutex);
        PinRecord* record = ReaderRecord(s, pinNumber);
        if (!record) return ORV_STATUS_ERROR;
        reader = std::move(record->reader);
    }
    // Stopped and closed whatever the answers (closing cancels a wait in progress).
    reader->Stop();
    if (auto closable = reader.query<IClosable>(IID_IClosable)) closable->Close();
    return ORV_STATUS_SUCCESS;
}

}  // namespace orv
