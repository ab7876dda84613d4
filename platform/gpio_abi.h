// The Windows.Devices.Gpio ABI (interfaces, IIDs, enumerations), written from the Windows
// metadata (interface IIDs, method orders, enumeration values), for the GPIO library and the
// simulated machine that implements it. Shared by the Windows and Linux builds: at global scope
// on Windows and inside orv::win32 elsewhere, beside the rest of the platform's names.
//
// Not for a translation unit that also includes the SDK's windows.devices.gpio.h or
// windows.foundation.h, which declare the same ABI names.
#pragma once

#include "platform/win32.h"

#if defined(__windows2Edevices2Egpio_h__) || defined(__windows2Efoundation_h__)
#error "gpio_abi.h declares the ABI of windows.devices.gpio.h itself; include one or the other"
#endif

#if !defined(_WIN32)
namespace orv::win32 {
#endif

#if defined(_WIN32)
#define ORV_GPIO_CONTROLLER_CLASS L"Windows.Devices.Gpio.GpioController"
#else
#define ORV_GPIO_CONTROLLER_CLASS u"Windows.Devices.Gpio.GpioController"
#endif

// ================================ Windows.Foundation ================================
namespace ABI { namespace Windows { namespace Foundation {

// Windows.Foundation.TimeSpan: a duration in 100-nanosecond units.
struct TimeSpan {
    INT64 Duration;
};

// {30D5A829-7FA4-4026-83BB-D75BAE4EA99E}
inline constexpr GUID IID_IClosable =
    {0x30D5A829, 0x7FA4, 0x4026, {0x83, 0xBB, 0xD7, 0x5B, 0xAE, 0x4E, 0xA9, 0x9E}};

struct IClosable : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;                        // slot 6
};

// ---- Asynchronous actions (Windows.Foundation.IAsyncAction and its IAsyncInfo) ----
enum AsyncStatus : INT32 {
    AsyncStatus_Started   = 0,
    AsyncStatus_Completed = 1,
    AsyncStatus_Canceled  = 2,
    AsyncStatus_Error     = 3,
};

// IAsyncInfo {00000036-0000-0000-C000-000000000046}
inline constexpr GUID IID_IAsyncInfo =
    {0x00000036, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// IAsyncAction {5A648006-843A-4DA9-865B-9D26E5DFAD7B}
inline constexpr GUID IID_IAsyncAction =
    {0x5A648006, 0x843A, 0x4DA9, {0x86, 0x5B, 0x9D, 0x26, 0xE5, 0xDF, 0xAD, 0x7B}};
// AsyncActionCompletedHandler {A4ED5C81-76C9-40BD-8BE6-B1D90FB20AE7}
inline constexpr GUID IID_IAsyncActionCompletedHandler =
    {0xA4ED5C81, 0x76C9, 0x40BD, {0x8B, 0xE6, 0xB1, 0xD9, 0x0F, 0xB2, 0x0A, 0xE7}};

struct IAsyncAction;

// The delegate AsyncActionCompletedHandler (our name for its interface): IUnknown only.
struct IAsyncActionCompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(IAsyncAction* action, AsyncStatus status) = 0;  // 3
};

// Every asynchronous action and operation also implements IAsyncInfo (QueryInterface).
struct IAsyncInfo : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) = 0;                   // 6
    virtual HRESULT STDMETHODCALLTYPE get_Status(AsyncStatus* status) = 0;      // 7
    virtual HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* errorCode) = 0;    // 8
    virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;                             // 9
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;                              // 10
};

// A completed handler set after completion is invoked at once; one set before is invoked once,
// when the action completes, is cancelled or fails.
struct IAsyncAction : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE put_Completed(IAsyncActionCompletedHandler* handler) = 0;  // 6
    virtual HRESULT STDMETHODCALLTYPE get_Completed(IAsyncActionCompletedHandler** handler) = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE GetResults() = 0;                                         // 8
};

}}} // namespace ABI::Windows::Foundation

// ============================== Windows.Devices.Gpio ===============================
namespace ABI { namespace Windows { namespace Devices { namespace Gpio {

// ---- Enumerations (all Int32 in metadata; MIDL-style prefixed enumerators) ----
enum GpioPinValue : INT32 {
    GpioPinValue_Low  = 0,
    GpioPinValue_High = 1,
};

enum GpioPinDriveMode : INT32 {
    GpioPinDriveMode_Input                    = 0,
    GpioPinDriveMode_Output                   = 1,
    GpioPinDriveMode_InputPullUp              = 2,
    GpioPinDriveMode_InputPullDown            = 3,
    GpioPinDriveMode_OutputOpenDrain          = 4,
    GpioPinDriveMode_OutputOpenDrainPullUp    = 5,
    GpioPinDriveMode_OutputOpenSource         = 6,
    GpioPinDriveMode_OutputOpenSourcePullDown = 7,
};

enum GpioPinEdge : INT32 {
    GpioPinEdge_FallingEdge = 0,
    GpioPinEdge_RisingEdge  = 1,
};

enum GpioSharingMode : INT32 {
    GpioSharingMode_Exclusive      = 0,
    GpioSharingMode_SharedReadOnly = 1,
};

enum GpioChangePolarity : INT32 {
    GpioChangePolarity_Falling = 0,  // the default of a change reader
    GpioChangePolarity_Rising  = 1,
    GpioChangePolarity_Both    = 2,
};

// Windows.Devices.Gpio.GpioChangeRecord: a change's time, relative (in 100-ns units of the
// system's performance counter), and its edge.
struct GpioChangeRecord {
    Windows::Foundation::TimeSpan RelativeTime;
    GpioPinEdge Edge;
};

enum GpioOpenStatus : INT32 {
    GpioOpenStatus_PinOpened        = 0,
    GpioOpenStatus_PinUnavailable   = 1,
    GpioOpenStatus_SharingViolation = 2,
    GpioOpenStatus_MuxingConflict   = 3,
    GpioOpenStatus_UnknownError     = 4,
};

// ---- Runtime class name (for RoGetActivationFactory) ----
inline constexpr WCHAR RuntimeClass_GpioController[] =
    ORV_GPIO_CONTROLLER_CLASS;
inline constexpr UINT32 RuntimeClass_GpioController_Length =
    static_cast<UINT32>(sizeof(RuntimeClass_GpioController) / sizeof(WCHAR) - 1);  // 35

#if defined(_WIN32)
#define ORV_GPIO_CHANGE_READER_CLASS L"Windows.Devices.Gpio.GpioChangeReader"
#else
#define ORV_GPIO_CHANGE_READER_CLASS u"Windows.Devices.Gpio.GpioChangeReader"
#endif

// ---- Interface IDs ----
// IGpioControllerStatics {2ED6F42E-7AF7-4116-9533-C43D99A1FB64}
inline constexpr GUID IID_IGpioControllerStatics =
    {0x2ED6F42E, 0x7AF7, 0x4116, {0x95, 0x33, 0xC4, 0x3D, 0x99, 0xA1, 0xFB, 0x64}};
// IGpioController {284012E3-7461-469C-A8BC-61D69D08A53C}
inline constexpr GUID IID_IGpioController =
    {0x284012E3, 0x7461, 0x469C, {0xA8, 0xBC, 0x61, 0xD6, 0x9D, 0x08, 0xA5, 0x3C}};
// IGpioPin {11D9B087-AFAE-4790-9EE9-E0EAC942D201}
inline constexpr GUID IID_IGpioPin =
    {0x11D9B087, 0xAFAE, 0x4790, {0x9E, 0xE9, 0xE0, 0xEA, 0xC9, 0x42, 0xD2, 0x01}};
// IGpioPinValueChangedEventArgs {3137AAE1-703D-4059-BD24-B5B25DFFB84E}
inline constexpr GUID IID_IGpioPinValueChangedEventArgs =
    {0x3137AAE1, 0x703D, 0x4059, {0xBD, 0x24, 0xB5, 0xB2, 0x5D, 0xFF, 0xB8, 0x4E}};
// TypedEventHandler<GpioPin, GpioPinValueChangedEventArgs>
// (__FITypedEventHandler_2_Windows__CDevices__CGpio__CGpioPin_Windows__CDevices__CGpio__CGpioPinValueChangedEventArgs)
// {44BA689B-7D42-5374-ADD9-AB41E877A34B} = parameterized IID of
// pinterface({9de1c534-6ae1-11e0-84e1-18a905bcc53f};
//            rc(Windows.Devices.Gpio.GpioPin;{11d9b087-afae-4790-9ee9-e0eac942d201});
//            rc(Windows.Devices.Gpio.GpioPinValueChangedEventArgs;{3137aae1-703d-4059-bd24-b5b25dffb84e}))
inline constexpr GUID IID_IGpioPinValueChangedHandler =
    {0x44BA689B, 0x7D42, 0x5374, {0xAD, 0xD9, 0xAB, 0x41, 0xE8, 0x77, 0xA3, 0x4B}};

// IGpioChangeReader {0ABC885F-E031-48E8-8590-70DE78363C6D}
inline constexpr GUID IID_IGpioChangeReader =
    {0x0ABC885F, 0xE031, 0x48E8, {0x85, 0x90, 0x70, 0xDE, 0x78, 0x36, 0x3C, 0x6D}};
// IGpioChangeReaderFactory {A9598EF3-390E-441A-9D1C-E8DE0B2DF0DF}
inline constexpr GUID IID_IGpioChangeReaderFactory =
    {0xA9598EF3, 0x390E, 0x441A, {0x9D, 0x1C, 0xE8, 0xDE, 0x0B, 0x2D, 0xF0, 0xDF}};

// ---- Interfaces (slot numbers count IUnknown 0-2 and IInspectable 3-5) ----
struct IGpioPin;
struct IGpioPinValueChangedEventArgs;
struct IGpioController;

// Windows.Devices.Gpio.IGpioPinValueChangedEventArgs (default interface of the
// runtime class GpioPinValueChangedEventArgs)
struct IGpioPinValueChangedEventArgs : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Edge(GpioPinEdge* value) = 0;   // slot 6
};

// The concrete delegate interface
// ITypedEventHandler<GpioPin*, GpioPinValueChangedEventArgs*> (our name).
// A delegate derives from IUnknown only; its ABI arguments are the classes'
// default interfaces.
struct IGpioPinValueChangedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(IGpioPin* sender,
                                             IGpioPinValueChangedEventArgs* args) = 0;  // slot 3
};

// Windows.Devices.Gpio.IGpioPin (default interface of GpioPin; GpioPin also
// implements Windows.Foundation.IClosable - get it with QueryInterface)
struct IGpioPin : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE add_ValueChanged(IGpioPinValueChangedHandler* handler,
                                                       EventRegistrationToken* token) = 0;  // 6
    virtual HRESULT STDMETHODCALLTYPE remove_ValueChanged(EventRegistrationToken token) = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE get_DebounceTimeout(
        Windows::Foundation::TimeSpan* value) = 0;                          // 8
    virtual HRESULT STDMETHODCALLTYPE put_DebounceTimeout(
        Windows::Foundation::TimeSpan value) = 0;                           // 9
    virtual HRESULT STDMETHODCALLTYPE get_PinNumber(INT32* value) = 0;             // 10
    virtual HRESULT STDMETHODCALLTYPE get_SharingMode(GpioSharingMode* value) = 0; // 11
    virtual HRESULT STDMETHODCALLTYPE IsDriveModeSupported(GpioPinDriveMode driveMode,
                                                           boolean* supported) = 0;  // 12
    virtual HRESULT STDMETHODCALLTYPE GetDriveMode(GpioPinDriveMode* value) = 0;   // 13
    virtual HRESULT STDMETHODCALLTYPE SetDriveMode(GpioPinDriveMode value) = 0;    // 14
    virtual HRESULT STDMETHODCALLTYPE Write(GpioPinValue value) = 0;               // 15
    virtual HRESULT STDMETHODCALLTYPE Read(GpioPinValue* value) = 0;               // 16
};

// Windows.Devices.Gpio.IGpioController (default interface of GpioController)
struct IGpioController : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_PinCount(INT32* value) = 0;              // 6
    virtual HRESULT STDMETHODCALLTYPE OpenPin(INT32 pinNumber, IGpioPin** pin) = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE OpenPinWithSharingMode(INT32 pinNumber,
                                                             GpioSharingMode sharingMode,
                                                             IGpioPin** pin) = 0;  // 8
    virtual HRESULT STDMETHODCALLTYPE TryOpenPin(INT32 pinNumber,
                                                 GpioSharingMode sharingMode,
                                                 IGpioPin** pin,
                                                 GpioOpenStatus* openStatus,
                                                 boolean* succeeded) = 0;          // 9
};

// Windows.Devices.Gpio.IGpioControllerStatics (statics of the activatable class
// "Windows.Devices.Gpio.GpioController", got with RoGetActivationFactory).
// Callers must also treat a null *controller as "no GPIO controller" (the
// documented samples test GetDefault() for null).
struct IGpioControllerStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE GetDefault(IGpioController** controller) = 0;  // 6
};

// Windows.Devices.Gpio.IGpioChangeReader (default interface of GpioChangeReader, which also
// implements Windows.Foundation.IClosable): the pin's changes, recorded from Start on into a
// buffer of Capacity records; when it is full a change is dropped and IsOverflowed set, until a
// record is taken or the buffer cleared. In metadata order (the setter of Polarity first).
struct IGpioChangeReader : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Capacity(INT32* value) = 0;                       // 6
    virtual HRESULT STDMETHODCALLTYPE get_Length(INT32* value) = 0;                         // 7
    virtual HRESULT STDMETHODCALLTYPE get_IsEmpty(boolean* value) = 0;                      // 8
    virtual HRESULT STDMETHODCALLTYPE get_IsOverflowed(boolean* value) = 0;                 // 9
    virtual HRESULT STDMETHODCALLTYPE put_Polarity(GpioChangePolarity value) = 0;           // 10
    virtual HRESULT STDMETHODCALLTYPE get_Polarity(GpioChangePolarity* value) = 0;          // 11
    virtual HRESULT STDMETHODCALLTYPE get_IsStarted(boolean* value) = 0;                    // 12
    virtual HRESULT STDMETHODCALLTYPE Start() = 0;                                          // 13
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;                                           // 14
    virtual HRESULT STDMETHODCALLTYPE Clear() = 0;                                          // 15
    virtual HRESULT STDMETHODCALLTYPE GetNextItem(GpioChangeRecord* value) = 0;             // 16
    virtual HRESULT STDMETHODCALLTYPE PeekNextItem(GpioChangeRecord* value) = 0;            // 17
    // IVector<GpioChangeRecord>, which this project does not use.
    virtual HRESULT STDMETHODCALLTYPE GetAllItems(IInspectable** items) = 0;                // 18
    virtual HRESULT STDMETHODCALLTYPE WaitForItemsAsync(
        INT32 count, Windows::Foundation::IAsyncAction** operation) = 0;                   // 19
};

// Windows.Devices.Gpio.IGpioChangeReaderFactory (the activation factory of the runtime class
// "Windows.Devices.Gpio.GpioChangeReader"). The pin must be open exclusively and have no other
// reader.
struct IGpioChangeReaderFactory : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE Create(IGpioPin* pin, IGpioChangeReader** reader) = 0;  // 6
    virtual HRESULT STDMETHODCALLTYPE CreateWithCapacity(IGpioPin* pin, INT32 minCapacity,
                                                         IGpioChangeReader** reader) = 0;    // 7
};

}}}} // namespace ABI::Windows::Devices::Gpio

#if !defined(_WIN32)
}  // namespace orv::win32
#endif
