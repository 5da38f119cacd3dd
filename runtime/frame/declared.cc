// Declared functions of system libraries: resolved on first call, kept until
// exit.
#include <cstdlib>
#include <string>

#include "platform/dynamic_library.h"
#include "platform/path.h"
#include "runtime/frame/runtime.h"
#include "ui/builtin_user32.h"

namespace rt {

namespace {

constexpr const char* kDefaultLibraries[] = {"Kernel32.dll", "Gdi32.dll", "User32.dll",
                                             "Advapi32.dll", "Mpr.dll", "Shell32.dll"};

namespace builtin_user32 = ui::builtin_user32;

void* lookup(intptr_t module, const std::string& exportName) {
  bool builtIn = module == builtin_user32::kModule;
  if (!exportName.empty() && exportName[0] == '#') {
    auto ordinal = static_cast<uint16_t>(std::atoi(exportName.c_str() + 1) & 0xFFFF);
    return builtIn ? nullptr : platform::findOrdinal(module, ordinal);
  }
  return builtIn ? builtin_user32::find(exportName) : platform::findExport(module, exportName);
}

// Loads `library` and finds the export; releases a library without it.
// user32 comes from the user-interface backend when its windows are not the
// system's own.
bool tryLibrary(const std::string& library, const std::string& exportName, DeclaredFunction& d) {
  intptr_t module = builtin_user32::answers(library) ? builtin_user32::kModule : platform::loadLibrary(library);
  if (!module) return false;
  if (void* address = lookup(module, exportName)) {
    d.address = address;
    d.module = module;
    return true;
  }
  if (module != builtin_user32::kModule) platform::releaseLibrary(module);
  return false;
}

// A declared function is called with its own arguments as pointer-sized
// integers: the platform's calling convention passes 32-bit integers and
// handles that way.
template <size_t... I>
intptr_t invoke(void* fn, std::span<const intptr_t> a, std::index_sequence<I...>) {
  using Fn = intptr_t (*)(decltype(I, intptr_t{})...);
  (void)a;
  return reinterpret_cast<Fn>(fn)(a[I]...);
}

template <size_t N>
intptr_t invokeN(void* fn, std::span<const intptr_t> a) {
  return invoke(fn, a, std::make_index_sequence<N>{});
}

}  // namespace

void Runtime::resolveDeclared(int32_t number) {
  auto& d = declared_[static_cast<size_t>(number)];
  auto source = currentSource_;
  if (d.library.empty()) {
    for (const char* lib : kDefaultLibraries)
      if (tryLibrary(lib, d.exportName, d)) return;
    reportError(0, "无法找到指定DLL库文件中的输出命令“" + d.exportName + "”", source.window,
                source.component);
  }
  if (d.library.find(':') != std::string::npos) {
    if (tryLibrary(d.library, d.exportName, d)) return;
  } else {
    // The program directory first, then the system's own search.
    if (!programDir_.empty() &&
        tryLibrary(programDir_ + platform::kPathSeparator + d.library, d.exportName, d))
      return;
    if (tryLibrary(d.library, d.exportName, d)) return;
  }
  reportError(0, "无法找到指定DLL库文件“" + d.library + "”中的输出命令“" + d.exportName + "”",
              source.window, source.component);
}

intptr_t Runtime::callDeclared(int32_t number, std::span<const intptr_t> args) {
  if (number < 0 || static_cast<size_t>(number) >= declared_.size()) reportError(1, "数组成员引用下标超出定义范围", 0, 0);
  auto& d = declared_[static_cast<size_t>(number)];
  if (!d.address) resolveDeclared(number);
  // The x64 calling convention leaves the stack to the caller, so there is no
  // imbalance to check after the call.
  switch (args.size()) {
    case 0: return invokeN<0>(d.address, args);
    case 1: return invokeN<1>(d.address, args);
    case 2: return invokeN<2>(d.address, args);
    case 3: return invokeN<3>(d.address, args);
    case 4: return invokeN<4>(d.address, args);
    case 5: return invokeN<5>(d.address, args);
    case 6: return invokeN<6>(d.address, args);
    case 7: return invokeN<7>(d.address, args);
    case 8: return invokeN<8>(d.address, args);
    case 9: return invokeN<9>(d.address, args);
    case 10: return invokeN<10>(d.address, args);
    case 11: return invokeN<11>(d.address, args);
    case 12: return invokeN<12>(d.address, args);
    default: reportError(11, "所提供参数的数据类型不符合要求", 0, 0);
  }
}

}  // namespace rt
