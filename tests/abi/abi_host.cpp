// A minimal Windows host for railcab.dll: loads it as the simulator does, checks the export
// directory and the calling convention of every export, and drives a few frames.
// usage: abi_host.exe PATH\railcab.dll        exit status 0 when every check passed
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/records.h"
#include "host/api.h"

namespace {

using railcab::BeaconData;
using railcab::Handles;
using railcab::VehicleSpec;
using railcab::VehicleState;

int g_failures = 0;

void fail(const std::string& what) {
    std::printf("FAIL %s\n", what.c_str());
    ++g_failures;
}

void check(bool ok, const std::string& what) {
    if (!ok) fail(what);
}

struct ExportName {
    const char* plain;
    int argBytes;  // what the callee removes, not counting Elapse's hidden result pointer
};

constexpr ExportName kExports[] = {
    {"Load", 0},
    {"Dispose", 0},
    {"GetPluginVersion", 0},
    {"SetVehicleSpec", 20},
    {"Initialize", 4},
    {"Elapse", 48},
    {"SetPower", 4},
    {"SetBrake", 4},
    {"SetReverser", 4},
    {"KeyDown", 4},
    {"KeyUp", 4},
    {"HornBlow", 4},
    {"DoorOpen", 0},
    {"DoorClose", 0},
    {"SetSignal", 4},
    {"SetBeaconData", 16},
};
constexpr int kExportCount = static_cast<int>(sizeof(kExports) / sizeof(kExports[0]));

#if defined(_WIN32) && !defined(_WIN64)
// Calls `fn` with `words` pushed right to left exactly as a host pushes stdcall arguments, and
// reports how far the stack pointer moved over the call (0 when the callee removed every
// argument word) and whether the registers a callee must keep (EBX, ESI, EDI, EBP) survived.
extern "C" int32_t __cdecl abiCallMeasured(void* fn, const uint32_t* words, uint32_t count, uint32_t* eax,
                                           uint32_t* keptRegisters);
asm(R"(
    .text
    .globl _abiCallMeasured
_abiCallMeasured:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
    movl %esp, %edi
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:  movl 8(%ebp), %eax
    movl $0x5a5a1234, %ebx
    movl $0xa5a54321, %esi
    call *%eax
    movl 20(%ebp), %ecx
    movl %eax, (%ecx)
    xorl %edx, %edx
    cmpl $0x5a5a1234, %ebx
    jne 3f
    cmpl $0xa5a54321, %esi
    jne 3f
    leal -12(%ebp), %ecx
    cmpl %ecx, %edi
    jne 3f
    movl $1, %edx
3:  movl 24(%ebp), %ecx
    movl %edx, (%ecx)
    movl %esp, %eax
    subl %edi, %eax
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");
#endif

// The stack pointer, read in place: around a call through a typed stdcall pointer it must come
// back unchanged, or the callee removed more or fewer bytes than the host's declaration says.
#if defined(_WIN64)
#define READ_SP(var) asm volatile("mov %%rsp, %0" : "=r"(var) : : "memory")
#else
#define READ_SP(var) asm volatile("mov %%esp, %0" : "=r"(var) : : "memory")
#endif

template <typename T>
T bindExport(HMODULE dll, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

// Names in the export directory of the loaded image, read from the PE headers the loader mapped.
int exportDirectoryNameCount(HMODULE dll) {
    const auto* base = reinterpret_cast<const uint8_t*>(dll);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (dir.VirtualAddress == 0) return 0;
    const auto* exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    return static_cast<int>(exp->NumberOfNames);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: abi_host PATH\\railcab.dll\n");
        return 2;
    }
    HMODULE dll = LoadLibraryA(argv[1]);
    if (dll == nullptr) {
        std::printf("FAIL LoadLibrary(%s): error %lu\n", argv[1], GetLastError());
        return 1;
    }

    // 1. The export directory: every plain name, and on 32-bit Windows its decorated twin
    //    naming the same entry; nothing else.
#if defined(_WIN64)
    constexpr bool kDecorated = false;
#else
    constexpr bool kDecorated = true;
#endif
    void* entries[kExportCount] = {};
    for (int i = 0; i < kExportCount; ++i) {
        const ExportName& e = kExports[i];
        entries[i] = reinterpret_cast<void*>(GetProcAddress(dll, e.plain));
        check(entries[i] != nullptr, std::string("export ") + e.plain + " missing");
        if (kDecorated) {
            const std::string decorated = std::string(e.plain) + "@" + std::to_string(e.argBytes);
            void* d = reinterpret_cast<void*>(GetProcAddress(dll, decorated.c_str()));
            check(d != nullptr, "export " + decorated + " missing");
            check(d == entries[i], "export " + decorated + " is not the same entry as " + e.plain);
        }
    }
    const int names = exportDirectoryNameCount(dll);
    check(names == (kDecorated ? 2 : 1) * kExportCount,
          "export directory holds " + std::to_string(names) + " names");
    if (g_failures != 0) return 1;
    if (kDecorated) {
        std::printf("ok   %d export names, each plain name and its decorated twin one entry\n", names);
    } else {
        std::printf("ok   %d export names\n", names);
    }

#if !defined(_WIN64)
    // 2. Every export called with the argument words a host pushes: the callee must remove
    //    exactly those bytes (Elapse its hidden result pointer too) and keep EBX, ESI, EDI, EBP.
    {
        Handles result{};
        int32_t panel[railcab::kSlotCount] = {};
        int32_t sound[railcab::kSlotCount] = {};
        uint32_t words[13] = {};
        for (int i = 0; i < kExportCount; ++i) {
            const ExportName& e = kExports[i];
            uint32_t count = static_cast<uint32_t>(e.argBytes / 4);
            std::memset(words, 0, sizeof words);
            if (std::strcmp(e.plain, "Elapse") == 0) {
                // result pointer, then the 40-byte VehicleState (speed 0, time 100), panel, sound
                words[0] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&result));
                words[1 + 3] = 100;
                words[11] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(panel));
                words[12] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(sound));
                count = 13;
            } else if (std::strcmp(e.plain, "SetVehicleSpec") == 0) {
                const uint32_t spec[5] = {8, 5, 1, 4, 8};
                std::memcpy(words, spec, sizeof spec);
            }
            uint32_t eax = 0;
            uint32_t kept = 0;
            const int32_t moved = abiCallMeasured(entries[i], words, count, &eax, &kept);
            check(moved == 0, std::string(e.plain) + " left the stack " + std::to_string(moved) +
                                  " bytes off after " + std::to_string(count * 4) + " argument bytes");
            check(kept == 1, std::string(e.plain) + " did not keep EBX, ESI, EDI and EBP");
            if (std::strcmp(e.plain, "Elapse") == 0) {
                check(eax == words[0], "Elapse did not return its result pointer");
            }
            if (std::strcmp(e.plain, "GetPluginVersion") == 0) {
                check(eax == 131072, "GetPluginVersion returned " + std::to_string(eax));
            }
        }
        if (g_failures != 0) return 1;
        std::printf(
            "ok   16 exports remove exactly their argument bytes (Elapse 52) and keep the saved registers\n");
    }
#endif

    // 3. The same calls through typed stdcall pointers, as a host compiled against the declared
    //    prototypes makes them: the stack pointer is the same before and after every call.
    using VoidFn = void(RAILCAB_CALL*)();
    using IntFn = int32_t(RAILCAB_CALL*)();
    using SpecFn = void(RAILCAB_CALL*)(VehicleSpec);
    using ArgFn = void(RAILCAB_CALL*)(int32_t);
    using ElapseFn = Handles(RAILCAB_CALL*)(VehicleState, int32_t*, int32_t*);
    using BeaconFn = void(RAILCAB_CALL*)(BeaconData);
    const auto load = bindExport<VoidFn>(dll, "Load");
    const auto dispose = bindExport<VoidFn>(dll, "Dispose");
    const auto version = bindExport<IntFn>(dll, "GetPluginVersion");
    const auto setVehicleSpec = bindExport<SpecFn>(dll, "SetVehicleSpec");
    const auto initialize = bindExport<ArgFn>(dll, "Initialize");
    const auto elapse = bindExport<ElapseFn>(dll, "Elapse");
    const auto setPower = bindExport<ArgFn>(dll, "SetPower");
    const auto setBrake = bindExport<ArgFn>(dll, "SetBrake");
    const auto setReverser = bindExport<ArgFn>(dll, "SetReverser");
    const auto keyDown = bindExport<ArgFn>(dll, "KeyDown");
    const auto keyUp = bindExport<ArgFn>(dll, "KeyUp");
    const auto hornBlow = bindExport<ArgFn>(dll, "HornBlow");
    const auto doorOpen = bindExport<VoidFn>(dll, "DoorOpen");
    const auto doorClose = bindExport<VoidFn>(dll, "DoorClose");
    const auto setSignal = bindExport<ArgFn>(dll, "SetSignal");
    const auto setBeaconData = bindExport<BeaconFn>(dll, "SetBeaconData");

    uintptr_t before = 0;
    uintptr_t after = 0;
#define CALL_KEEPS_SP(name, expr)                                                                         \
    do {                                                                                                  \
        READ_SP(before);                                                                                  \
        expr;                                                                                             \
        READ_SP(after);                                                                                   \
        check(before == after, std::string(name) + ": stack pointer moved by " +                          \
                                   std::to_string(static_cast<long>(after) - static_cast<long>(before))); \
    } while (0)

    int32_t panel[railcab::kSlotCount];
    int32_t sound[railcab::kSlotCount] = {};
    int32_t v = 0;
    Handles h{};
    CALL_KEEPS_SP("Load", load());
    CALL_KEEPS_SP("GetPluginVersion", v = version());
    check(v == 131072, "version before the run is " + std::to_string(v));
    CALL_KEEPS_SP("SetVehicleSpec", setVehicleSpec(VehicleSpec{8, 5, 1, 4, 8}));
    CALL_KEEPS_SP("Initialize", initialize(0));
    CALL_KEEPS_SP("SetReverser", setReverser(1));
    CALL_KEEPS_SP("SetBrake", setBrake(0));
    CALL_KEEPS_SP("SetPower", setPower(2));
    CALL_KEEPS_SP("KeyDown", keyDown(0));
    CALL_KEEPS_SP("KeyUp", keyUp(0));
    CALL_KEEPS_SP("HornBlow", hornBlow(1));
    CALL_KEEPS_SP("SetSignal", setSignal(110));
    CALL_KEEPS_SP("SetBeaconData", setBeaconData(BeaconData{0, 0, 0.0f, 0}));
    CALL_KEEPS_SP("DoorOpen", doorOpen());
    CALL_KEEPS_SP("DoorClose", doorClose());

    // 4. A short run: a second of frames at 50 ms, then the driver brakes. Whatever the stages
    //    decide, the host must get a whole panel, valid sound commands and sane handles.
    VehicleState vs{};
    int32_t time = 1000;
    for (int frame = 0; frame < 24; ++frame, time += 50) {
        if (frame == 12) CALL_KEEPS_SP("SetBrake", setBrake(9));
        for (int32_t& slot : panel)
            slot = 0x5eed;
        vs.speed = static_cast<float>(frame) * 0.5f;
        vs.time = time;
        CALL_KEEPS_SP("Elapse", h = elapse(vs, panel, sound));
        const std::string at = "frame " + std::to_string(frame) + ": ";
        check(h.reserved == 0, at + "fourth handle field " + std::to_string(h.reserved));
        check(h.reverser == 1, at + "reverser " + std::to_string(h.reverser) + ", the driver set 1");
        check(h.brake >= 0 && h.brake <= 9, at + "brake " + std::to_string(h.brake) + " outside 0..9");
        check(h.power >= 0 && h.power <= 5, at + "power " + std::to_string(h.power) + " outside 0..5");
        check(h.brake == 0 || h.power == 0, at + "power under brake");
        if (frame >= 12) check(h.brake == 9, at + "emergency brake not returned");
        for (int i = 0; i < railcab::kSlotCount; ++i) {
            check(panel[i] != 0x5eed, at + "panel slot " + std::to_string(i) + " not written");
            const int32_t s = sound[i];
            check(s == 1 || s == 0 || s == -10000 || s == 2,
                  at + "sound slot " + std::to_string(i) + " holds " + std::to_string(s));
        }
        check(panel[41] == 0, at + "countdown display slot 41 is " + std::to_string(panel[41]));
    }
    // A host that hands no arrays still gets its handles.
    vs.time = time;
    CALL_KEEPS_SP("Elapse", h = elapse(vs, nullptr, nullptr));
    check(h.brake == 9 && h.reserved == 0, "Elapse without arrays returned brake " + std::to_string(h.brake));
    CALL_KEEPS_SP("GetPluginVersion", v = version());
    check(v == 131072, "version after the run is " + std::to_string(v));
    CALL_KEEPS_SP("Dispose", dispose());
    FreeLibrary(dll);

    if (g_failures != 0) {
        std::printf("%d check(s) failed\n", g_failures);
        return 1;
    }
    std::printf(
        "ok   every call kept the stack pointer; 25 frames gave whole panels, valid sounds, sane handles\n");
    return 0;
}
