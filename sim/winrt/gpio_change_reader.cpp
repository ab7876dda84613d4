// The simulated GpioChangeReader of the Windows Runtime: a pin's changes recorded from Start on,
// each with its time from the machine's clock (in 100-ns units) and its edge, into a buffer of
// the capacity asked for; a change that finds the buffer full is dropped and IsOverflowed set
// until a record is taken or the buffer cleared; WaitForItemsAsync completes once the buffer
// holds as many records as it asks for. As documented on Microsoft Learn (GpioChangeReader and
// its members); closing the reader or its pin cancels its waits.
#include <chrono>
#include <system_error>
#include <thread>

#include "sim/winrt/gpio_internal.h"
#include "sim/winrt/runtime.h"

namespace orv::sim {

namespace {

using namespace ABI::Windows::Devices::Gpio;
using namespace ABI::Windows::Foundation;

// Keeps a bounded queue of edge records for a GPIO pin and lets callers wait until it holds enough
// of them. The queue, its flags and its pending waits live in the machine's changeReaders map
// under the pin number; a ChangeReader holds only the pin, that number and an id with which it
// finds its entry again. RecordGpioChange appends to the queue and then completes the waits it
// satisfies, while closing the reader, or its pin through CloseGpioChangeReader, cancels them.
// That state is guarded by Lock(), which has to be re-entrant, since actions are released while it
// is held.
const HRESULT kInvalidHandle = HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE);
const HRESULT kBadCommand = HRESULT_FROM_WIN32(22);       // ERROR_BAD_COMMAND
const HRESULT kNoMoreItems = HRESULT_FROM_WIN32(259);     // ERROR_NO_MORE_ITEMS
const HRESULT kSharingViolation = HRESULT_FROM_WIN32(32);  // ERROR_SHARING_VIOLATION
const HRESULT kAborted = HRESULT_FROM_WIN32(995);         // ERROR_OPERATION_ABORTED
// Answers calls made in the wrong phase of an action: its results before it has ended, or a
// handler or Cancel after Close.
constexpr HRESULT kIllegalMethodCall = static_cast<HRESULT>(0x8000000Eu);
constexpr HRESULT kIllegalStateChange = static_cast<HRESULT>(0x8000000Du);
constexpr HRESULT kIllegalDelegateAssignment = static_cast<HRESULT>(0x80000018u);
// GpioChangeReader(GpioPin) documents no capacity: the simulator gives it this one.
constexpr int32_t kDefaultCapacity = 1024;


// The action WaitForItemsAsync hands out. Its state is guarded by Lock(); its methods are
// counted and can be made to fail, but stay out of the trace (when a wait ends depends on the
// scheduler).
class WaitAction final : public IAsyncAction, public IAsyncInfo, public RuntimeObject {
public:
    explicit WaitAction(UINT32 id) : id_(id) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        // QueryFor can hand out only the primary pointer, and IAsyncInfo is a separate base with
        // its own address, so it is answered here. A null out falls through to QueryFor, which
        // returns E_POINTER.
        if (out && riid == IID_IAsyncInfo) {
            AddRef();
            *out = static_cast<IAsyncInfo*>(this);
            return S_OK;
        }
        return QueryFor(static_cast<IAsyncAction*>(this), riid, out, IID_IInspectable, IID_IAsyncAction);
    }
    ORV_INSPECTABLE_BASICS

    HRESULT STDMETHODCALLTYPE put_Completed(IAsyncActionCompletedHandler* handler) override {
        Call call("IAsyncAction.Completed.put", false);
        if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
        if (!handler) return call.Return(E_POINTER);
        if (closed_) return call.Return(kIllegalMethodCall);
        // handler_ is null again once InvokeHandler has taken it, so handlerCalled_ is what still
        // refuses a second handler after that.
        if (handler_ || handlerCalled_) return call.Return(kIllegalDelegateAssignment);
        handler->AddRef();
        handler_ = handler;
        if (status_ != AsyncStatus_Started) InvokeHandler();  // completed already: at once
        return call.Return(S_OK);
    }
    // Gives the caller a reference of its own. Once the handler has been taken for invoking, this
    // yields null with S_OK.
    HRESULT STDMETHODCALLTYPE get_Completed(IAsyncActionCompletedHandler** handler) override {
        std::lock_guard lock(Lock());
        if (!handler) return E_POINTER;
        *handler = handler_;
        if (handler_) handler_->AddRef();
        return S_OK;
    }
    // Does not wait for the end: while the action runs it returns kIllegalMethodCall. A cancelled
    // action reports kAborted here, though get_ErrorCode gives S_OK for it.
    HRESULT STDMETHODCALLTYPE GetResults() override {
        std::lock_guard lock(Lock());
        switch (status_) {
        case AsyncStatus_Completed: return S_OK;
        case AsyncStatus_Canceled: return kAborted;
        case AsyncStatus_Error: return error_;
        default: return kIllegalMethodCall;
        }
    }

    // IAsyncInfo
    HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) override {
        if (!id) return E_POINTER;
        *id = id_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Status(AsyncStatus* status) override {
        std::lock_guard lock(Lock());
        if (!status) return E_POINTER;
        *status = status_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* code) override {
        std::lock_guard lock(Lock());
        if (!code) return E_POINTER;
        *code = status_ == AsyncStatus_Error ? error_ : S_OK;
        return S_OK;
    }
    // Cancelling an action that has already ended changes nothing and still succeeds.
    HRESULT STDMETHODCALLTYPE Cancel() override {
        Call call("IAsyncInfo.Cancel", false);
        if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
        if (closed_) return call.Return(kIllegalMethodCall);
        if (status_ == AsyncStatus_Started) {
            Machine& m = call.machine();
            // The action keeps no link to its reader, so the buffers are searched;
            // WaitForItemsAsync lists it once, so at most one entry matches.
            for (auto& [pin, buffer] : m.gpio.changeReaders)
                for (auto it = buffer.waits.begin(); it != buffer.waits.end(); ++it)
                    if (it->action == static_cast<IAsyncAction*>(this)) {
                        // The entry must go together with its reference, or CompleteWaits would
                        // later release one that is already gone. Erasing invalidates the
                        // iterator, hence the break.
                        buffer.waits.erase(it);
                        Release();  // the wait's reference; the caller holds its own
                        break;
                    }
            Finish(AsyncStatus_Canceled, S_OK);
        }
        return call.Return(S_OK);
    }
    // Refused while the action runs, so it has to end or be cancelled first. Afterwards
    // put_Completed and Cancel are refused, but status and results can still be read.
    HRESULT STDMETHODCALLTYPE Close() override {
        Call call("IAsyncInfo.Close", false);
        if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
        if (status_ == AsyncStatus_Started) return call.Return(kIllegalStateChange);
        closed_ = true;
        return call.Return(S_OK);
    }

    // Ends the action (Lock() held): the completed handler, if set, is invoked now.
    void Finish(AsyncStatus status, HRESULT error) {
        // The first ending counts and later ones are ignored. The status is set before the handler
        // is invoked because InvokeHandler copies it.
        if (status_ != AsyncStatus_Started) return;
        status_ = status;
        error_ = error;
        if (handler_) InvokeHandler();
    }

private:
    // Invokes the completed handler on a thread of its own, as the runtime's thread pool does:
    // never on the thread that completed the action, which holds the machine's lock (and may be
    // inside a caller's export holding the caller's locks). WaitForGpioEvents waits for it.
    // Lock() held.
    void InvokeHandler() {
        // The handler's reference moves to h, and the lambda releases it after the call.
        IAsyncActionCompletedHandler* h = std::exchange(handler_, nullptr);
        handlerCalled_ = true;
        // Keeps the action alive for the handler's thread, as the wait and the caller may both
        // drop theirs before Invoke runs.
        AddRef();
        Machine& m = TheMachine();
        // Raised under the lock before the thread exists, so the count never misses a handler that
        // is still to run.
        ++m.gpio.pendingCompletions;
        const AsyncStatus status = status_;
        const uint64_t generation = m.generation;
        auto invoke = [this, h, status, generation] {
            h->Invoke(this, status);
            h->Release();
            // This may delete the action, so the lines after it use only the captured generation
            // and no member.
            Release();
            std::lock_guard lock(Lock());
            // The count belongs to the machine of that time; if another has replaced it, the new
            // one's count must not be lowered.
            if (TheMachine().generation == generation) --TheMachine().gpio.pendingCompletions;
            NotifyGpioWaiters();
        };
        try {
            // The thread gets a copy of the lambda, so invoke is still usable if the constructor
            // throws.
            std::thread(invoke).detach();
        } catch (const std::system_error&) {
            invoke();  // no thread to be had: on this one
        }
    }
    // A handler is still set here only if the action never ended; an invoked one has been taken
    // out already.
    void Final() override {
        std::lock_guard lock(Lock());
        if (handler_) std::exchange(handler_, nullptr)->Release();
    }

    const UINT32 id_;
    AsyncStatus status_ = AsyncStatus_Started;
    HRESULT error_ = S_OK;
    IAsyncActionCompletedHandler* handler_ = nullptr;  // one reference, until invoked
    bool handlerCalled_ = false;
    bool closed_ = false;
};

// Cancels every wait of `buffer` (Lock() held).
void CancelWaits(GpioChangeBuffer& buffer) {
    // The list is moved out first, so the buffer has no waits left by the time an action is
    // finished and released.
    std::vector<GpioChangeWait> waits = std::move(buffer.waits);
    buffer.waits.clear();
    for (const GpioChangeWait& w : waits) {
        // The entry holds the IAsyncAction pointer stored by WaitForItemsAsync, so the way back
        // goes through that type before the cast down.
        auto* action = static_cast<WaitAction*>(static_cast<IAsyncAction*>(w.action));
        action->Finish(AsyncStatus_Canceled, S_OK);
        action->Release();
    }
}

// Completes the waits that the buffer's records now satisfy (Lock() held).
void CompleteWaits(GpioChangeBuffer& buffer) {
    // Erasing moves the next wait into slot i, so i advances only past a wait that stays. With 2
    // records and waits for 3, 1 and 2, slot 0 is skipped, slot 1 is completed and erased twice,
    // and the wait for 3 remains. Waits consume no records, so the same two serve both.
    for (size_t i = 0; i < buffer.waits.size();) {
        if (static_cast<size_t>(buffer.waits[i].count) > buffer.records.size()) {
            ++i;
            continue;
        }
        auto* action = static_cast<WaitAction*>(static_cast<IAsyncAction*>(buffer.waits[i].action));
        buffer.waits.erase(buffer.waits.begin() + static_cast<std::ptrdiff_t>(i));
        action->Finish(AsyncStatus_Completed, S_OK);
        action->Release();
    }
}

// A handle on a buffer in the machine, not its owner: closing the pin removes the buffer first,
// and the calls that need it then return kInvalidHandle.
class ChangeReader final : public IGpioChangeReader, public IClosable, public RuntimeObject {
public:
    ChangeReader(IGpioPin* pin, int32_t number, uint64_t id) : pin_(pin), number_(number), id_(id) {
        pin_->AddRef();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (out && riid == IID_IClosable) {
            AddRef();
            *out = static_cast<IClosable*>(this);
            return S_OK;
        }
        return QueryFor(static_cast<IGpioChangeReader*>(this), riid, out, IID_IInspectable,
                        IID_IGpioChangeReader);
    }
    ORV_INSPECTABLE_BASICS

    HRESULT STDMETHODCALLTYPE get_Capacity(INT32* value) override {
        return Query("GpioChangeReader.Capacity", value, [](GpioChangeBuffer& b) { return b.capacity; });
    }
    HRESULT STDMETHODCALLTYPE get_Length(INT32* value) override {
        return Query("GpioChangeReader.Length", value,
                     [](GpioChangeBuffer& b) { return static_cast<INT32>(b.records.size()); });
    }
    HRESULT STDMETHODCALLTYPE get_IsEmpty(boolean* value) override {
        return Query("GpioChangeReader.IsEmpty", value,
                     [](GpioChangeBuffer& b) { return static_cast<boolean>(b.records.empty()); });
    }
    HRESULT STDMETHODCALLTYPE get_IsOverflowed(boolean* value) override {
        return Query("GpioChangeReader.IsOverflowed", value,
                     [](GpioChangeBuffer& b) { return static_cast<boolean>(b.overflowed); });
    }
    // Allowed only while stopped, so the records between one Start and the next Stop all passed
    // the same filter.
    HRESULT STDMETHODCALLTYPE put_Polarity(GpioChangePolarity value) override {
        Call call("GpioChangeReader.Polarity.put");
        call.Num("pinNumber", number_).Num("value", value);
        if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
        GpioChangeBuffer* b = Buffer(call.machine());
        if (!b) return call.Return(kInvalidHandle);
        if (value < GpioChangePolarity_Falling || value > GpioChangePolarity_Both)
            return call.Return(E_INVALIDARG);
        if (b->started) return call.Return(kBadCommand);
        b->polarity = value;
        return call.Return(S_OK);
    }
    HRESULT STDMETHODCALLTYPE get_Polarity(GpioChangePolarity* value) override {
        return Query("GpioChangeReader.Polarity", value,
                     [](GpioChangeBuffer& b) { return static_cast<GpioChangePolarity>(b.polarity); });
    }
    HRESULT STDMETHODCALLTYPE get_IsStarted(boolean* value) override {
        return Query("GpioChangeReader.IsStarted", value,
                     [](GpioChangeBuffer& b) { return static_cast<boolean>(b.started); });
    }
    HRESULT STDMETHODCALLTYPE Start() override { return StartOrStop("GpioChangeReader.Start", true); }
    HRESULT STDMETHODCALLTYPE Stop() override { return StartOrStop("GpioChangeReader.Stop", false); }
    // Does not stop the reader or touch its waits: one for 3 items that had 2 needs 3 new ones
    // afterwards.
    HRESULT STDMETHODCALLTYPE Clear() override {
        Call call("GpioChangeReader.Clear");
        call.Num("pinNumber", number_);
        if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
        GpioChangeBuffer* b = Buffer(call.machine());
        if (!b) return call.Return(kInvalidHandle);
        b->records.clear();
        b->overflowed = false;
        return call.Return(S_OK);
    }
    HRESULT STDMETHODCALLTYPE GetNextItem(GpioChangeRecord* value) override {
        return Item("GpioChangeReader.GetNextItem", value, true);
    }
    HRESULT STDMETHODCALLTYPE PeekNextItem(GpioChangeRecord* value) override {
        return Item("GpioChangeReader.PeekNextItem", value, false);
    }
    HRESULT STDMETHODCALLTYPE GetAllItems(IInspectable** items) override {
        if (items) *items = nullptr;
        return E_NOTIMPL;  // no vector of records in this machine
    }
    HRESULT STDMETHODCALLTYPE WaitForItemsAsync(INT32 count, IAsyncAction** operation) override {
        Call call("GpioChangeReader.WaitForItemsAsync");
        call.Num("pinNumber", number_).Num("count", count);
        if (operation) *operation = nullptr;
        if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
        if (!operation) return call.Return(E_POINTER);
        GpioChangeBuffer* b = Buffer(call.machine());
        if (!b) return call.Return(kInvalidHandle);
        // The buffer never exceeds its capacity, so a larger wait could never complete: with
        // capacity 4, a count of 4 is accepted and 5 refused.
        if (count <= 0 || count > b->capacity) return call.Return(E_INVALIDARG);
        // Shared by all readers: ids run on from 1 and do not restart with a new machine.
        static UINT32 nextId = 0;
        auto* action = new WaitAction(++nextId);
        // Creation gave the caller's reference; this second one is dropped by whoever removes the
        // entry from waits.
        action->AddRef();  // the wait's own
        b->waits.push_back({count, static_cast<IAsyncAction*>(action)});
        CompleteWaits(*b);  // enough records already: completed at once
        *operation = action;
        return call.Return(S_OK);
    }

    // IClosable: the reader goes, its waits are cancelled.
    HRESULT STDMETHODCALLTYPE Close() override {
        // The pin is released after the inner block has destroyed call, because this may be its
        // last reference and its clean-up should run without the lock. A repeated Close gets null
        // here and releases nothing.
        IGpioPin* pin = nullptr;
        {
            Call call("GpioChangeReader.Close");
            call.Num("pinNumber", number_);
            if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
            pin = CloseLocked(call.machine());
        }
        if (pin) pin->Release();
        return S_OK;
    }

private:
    // The reader's buffer, or null once it or its pin was closed.
    GpioChangeBuffer* Buffer(Machine& m) {
        // After the machine is replaced, the same number could name an entry of the new one, hence
        // the check of Current.
        if (!pin_ || !Current(m)) return nullptr;
        // The id must match as well as the number. If pin 17 closes under reader 5 and reader 6 is
        // then created for it, reader 5 finds id 6 and gets null, so it cannot touch its
        // successor's records.
        auto it = m.gpio.changeReaders.find(number_);
        return it != m.gpio.changeReaders.end() && it->second.reader == id_ ? &it->second : nullptr;
    }

    // Shared body of the getters: read runs on the live buffer, and a failed call leaves *value
    // untouched.
    template <typename T, typename F>
    HRESULT Query(const char* name, T* value, F read) {
        Call call(name);
        call.Num("pinNumber", number_);
        if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
        if (!value) return call.Return(E_POINTER);
        GpioChangeBuffer* b = Buffer(call.machine());
        if (!b) return call.Return(kInvalidHandle);
        *value = read(*b);
        call.Num("value", static_cast<int64_t>(*value));
        return call.Return(S_OK);
    }

    HRESULT StartOrStop(const char* name, bool start) {
        Call call(name);
        call.Num("pinNumber", number_);
        if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
        GpioChangeBuffer* b = Buffer(call.machine());
        if (!b) return call.Return(kInvalidHandle);
        // Starting a started reader or stopping a stopped one is an error, not a no-op. Stop keeps
        // the records and waits; the records can still be taken.
        if (b->started == start) return call.Return(kBadCommand);
        b->started = start;
        return call.Return(S_OK);
    }

    HRESULT Item(const char* name, GpioChangeRecord* value, bool take) {
        Call call(name);
        call.Num("pinNumber", number_);
        if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
        if (!value) return call.Return(E_POINTER);
        GpioChangeBuffer* b = Buffer(call.machine());
        if (!b) return call.Return(kInvalidHandle);
        if (b->records.empty()) return call.Return(kNoMoreItems);
        *value = b->records.front();
        // Only taking makes room, so only it clears the flag. With capacity 2 and three edges the
        // third is dropped and the flag set; GetNextItem then leaves one record and a cleared
        // flag, while PeekNextItem changes neither.
        if (take) {
            b->records.pop_front();
            b->overflowed = false;
        }
        call.Num("time", value->RelativeTime.Duration).Num("edge", value->Edge);
        return call.Return(S_OK);
    }

    // Lock() held. Hands back the pin's reference to release without the lock.
    IGpioPin* CloseLocked(Machine& m) {
        // The entry may be gone already, through the pin's closing or a new machine; the pin's
        // reference is handed back all the same.
        if (GpioChangeBuffer* b = Buffer(m)) {
            CancelWaits(*b);
            m.gpio.changeReaders.erase(number_);
        }
        // A null pin_ marks the reader closed. It is cleared last because Buffer returns null
        // without it.
        return std::exchange(pin_, nullptr);
    }

    // Closes a reader that was dropped without Close.
    void Final() override {
        IGpioPin* pin = nullptr;
        {
            std::lock_guard lock(Lock());
            pin = CloseLocked(TheMachine());
        }
        if (pin) pin->Release();
    }

    IGpioPin* pin_;  // one reference while open; guarded by Lock()
    const int32_t number_;
    const uint64_t id_;
};

class ChangeReaderFactory final : public IGpioChangeReaderFactory, public RuntimeObject {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        return QueryFor(this, riid, out, IID_IInspectable, IID_IGpioChangeReaderFactory);
    }
    ORV_INSPECTABLE_BASICS

    HRESULT STDMETHODCALLTYPE Create(IGpioPin* pin, IGpioChangeReader** reader) override {
        return CreateWithCapacity(pin, kDefaultCapacity, reader);
    }

    HRESULT STDMETHODCALLTYPE CreateWithCapacity(IGpioPin* pin, INT32 minCapacity,
                                                 IGpioChangeReader** reader) override {
        Call call("GpioChangeReader.Create");
        call.Num("capacity", minCapacity);
        if (reader) *reader = nullptr;
        if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
        if (!pin || !reader) return call.Return(E_POINTER);
        Machine& m = call.machine();
        std::optional<int32_t> number = OpenPinNumber(m, pin);
        if (!number) return call.Return(kInvalidHandle);
        call.Num("pinNumber", *number);
        if (minCapacity <= 0) return call.Return(E_INVALIDARG);
        // An entry stays in the map while its reader is open, so a pin has at most one reader at a
        // time.
        if (m.gpio.changeReaders.count(*number)) return call.Return(kSharingViolation);
        // operator[] inserts the entry, so the checks that can refuse the call have to come before
        // it.
        GpioChangeBuffer& b = m.gpio.changeReaders[*number];
        b.reader = m.gpio.nextChangeReader++;
        b.capacity = minCapacity;
        *reader = new ChangeReader(pin, *number, b.reader);
        return call.Return(S_OK);
    }
};

}  // namespace

IInspectable* NewGpioChangeReaderFactory() { return new ChangeReaderFactory; }

void RecordGpioChange(Machine& m, int32_t pinNumber, int32_t edge) {
    auto it = m.gpio.changeReaders.find(pinNumber);
    if (it == m.gpio.changeReaders.end() || !it->second.started) return;
    GpioChangeBuffer& b = it->second;
    // Filtered before the capacity check, so an unwanted edge does not set overflowed on a full
    // buffer.
    if (b.polarity != GpioChangePolarity_Both &&
        b.polarity != (edge == GpioPinEdge_RisingEdge ? GpioChangePolarity_Rising : GpioChangePolarity_Falling))
        return;
    // The newest change is the one lost. The record count stays the same, so the waits need no
    // check.
    if (b.records.size() >= static_cast<size_t>(b.capacity)) {
        b.overflowed = true;
        return;
    }
    // The machine's clock in 100-ns units, each record later than the one before.
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch()).count() / 100;
    // Two changes can fall in the same tick: after 500, a now of 500 gives 501, while 700 gives
    // 700. The last time is kept for the whole machine, so the order also holds between pins.
    m.gpio.lastChangeTime = now > m.gpio.lastChangeTime ? now : m.gpio.lastChangeTime + 1;
    GpioChangeRecord r{};
    r.RelativeTime.Duration = m.gpio.lastChangeTime;
    r.Edge = static_cast<GpioPinEdge>(edge);
    b.records.push_back(r);
    CompleteWaits(b);
}

// The ChangeReader object survives this and keeps its pin reference until closed or destroyed, but
// Buffer returns null for it. Cancelling comes before the erase, which would otherwise lose the
// references the waits hold.
void CloseGpioChangeReader(Machine& m, int32_t pinNumber) {
    auto it = m.gpio.changeReaders.find(pinNumber);
    if (it == m.gpio.changeReaders.end()) return;
    CancelWaits(it->second);
    m.gpio.changeReaders.erase(it);
}

}  // namespace orv::sim
