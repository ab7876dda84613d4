// orv.hpp's BluetoothTree in a program whose own C runtime is not the DLLs': built against
// msvcrt.dll when the DLLs are built against the UCRT, and against the UCRT when they are built
// against msvcrt.dll, as a Visual Studio Debug (/MDd) program runs on ucrtbased.dll. Each runtime
// keeps a heap of its own (_get_heap_handle). The tree's blocks are in the heap of the DLLs'
// runtime, and once the owner has released the tree none of them may be left there: a free() of
// the program's runtime leaves every one (Wine's HeapFree refuses a block of another heap; on
// Windows it may corrupt the heap instead). Run against the simulated machine (one radio, three
// devices). Prints what it freed, or what is wrong.
#include <windows.h>

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <set>
#include <vector>

#include "orv.hpp"

namespace {

// The heap of the C runtime `module` loaded in the process; null when there is none.
HANDLE RuntimeHeap(const char* module) {
    HMODULE runtime = GetModuleHandleA(module);
    FARPROC address = runtime ? GetProcAddress(runtime, "_get_heap_handle") : nullptr;
    if (!address) return nullptr;
    auto heapHandle = reinterpret_cast<intptr_t(__cdecl*)()>(reinterpret_cast<void (*)()>(address));
    return reinterpret_cast<HANDLE>(heapHandle());
}

// The blocks in use in `heap` (HeapWalk), which does not read a freed block.
std::set<void*> BusyBlocks(HANDLE heap) {
    std::set<void*> blocks;  // in the program's own heap, not in `heap`
    PROCESS_HEAP_ENTRY entry{};
    HeapLock(heap);
    while (HeapWalk(heap, &entry))
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) blocks.insert(entry.lpData);
    HeapUnlock(heap);
    return blocks;
}

int Run() {
    const char* libraryRuntime = ORV_TEST_LIBRARY_CRT;
    HANDLE libraryHeap = RuntimeHeap(libraryRuntime);
    HANDLE ownHeap = reinterpret_cast<HANDLE>(_get_heap_handle());
    if (!libraryHeap || libraryHeap == ownHeap) {
        std::printf("%s's heap is %s: this program cannot tell one free() from the other\n",
                    libraryRuntime, libraryHeap ? "the program's own" : "not there");
        return 1;
    }
    std::vector<void*> blocks;  // every record and every text that is there
    auto keep = [&blocks](std::initializer_list<void*> some) {
        for (void* block : some)
            if (block) blocks.push_back(block);
    };
    unsigned radios = 0, devices = 0;
    {
        orv::BluetoothTree tree = orv::GetBluetooth();
        for (BTRadioInfo& radio : tree) {
            ++radios;
            keep({&radio, radio.name, radio.address});
            for (BTDeviceInfo& device : orv::Links<BTDeviceInfo>(radio.devices)) {
                ++devices;
                keep({&device, device.name, device.address, device.classOfDevice, device.lastSeen,
                      device.lastUsed});
            }
        }
        std::set<void*> busy = BusyBlocks(libraryHeap);
        for (void* block : blocks)
            if (!busy.count(block)) {
                std::printf("a block of the tree is not in %s's heap\n", libraryRuntime);
                return 1;
            }
    }  // released here by orv::FreeBluetoothTree
    std::set<void*> busy = BusyBlocks(libraryHeap);
    std::size_t held = 0;
    for (void* block : blocks) held += busy.count(block);
    if (held) {
        std::printf("%u of the tree's %u blocks are still held in %s's heap\n", unsigned(held),
                    unsigned(blocks.size()), libraryRuntime);
        return 1;
    }
    std::printf("freed %u radios and %u devices, %u blocks, from %s's heap\n", radios, devices,
                unsigned(blocks.size()), libraryRuntime);
    return 0;
}

}  // namespace

int main() {
    try {
        return Run();
    } catch (const std::exception& error) {
        std::printf("%s\n", error.what());
        return 1;
    }
}
