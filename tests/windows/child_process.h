#pragma once
// A child Windows process with its stdin and stdout on pipes, for tests across processes.
#include <windows.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace orvanta::testing {

class ChildProcess {
 public:
  // Starts `commandLine` (program and arguments, quoted as the program expects them).
  explicit ChildProcess(std::wstring commandLine) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE childIn = nullptr;
    HANDLE childOut = nullptr;
    if (!CreatePipe(&childIn, &toChild_, &inherit, 0) || !CreatePipe(&fromChild_, &childOut, &inherit, 0))
      throw std::runtime_error("CreatePipe failed");
    // Only the child's ends are inherited, so our closing toChild_ is its end of input.
    SetHandleInformation(toChild_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(fromChild_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &info);
    CloseHandle(childIn);
    CloseHandle(childOut);
    if (!started) {
      Close(toChild_);
      Close(fromChild_);
      throw std::runtime_error("CreateProcessW failed: " + std::to_string(GetLastError()));
    }
    CloseHandle(info.hThread);
    process_ = info.hProcess;
  }
  ~ChildProcess() {
    Kill();
    Close(toChild_);
    Close(fromChild_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next line of the child's output without its line end; empty at the end of output.
  std::string ReadLine() {
    std::string line;
    char c = 0;
    DWORD read = 0;
    while (ReadFile(fromChild_, &c, 1, &read, nullptr) && read == 1 && c != '\n') {
      if (c != '\r') line += c;
    }
    return line;
  }

  // Everything the child still writes, until it closes its output.
  std::string ReadAll() {
    std::string text;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(fromChild_, chunk, sizeof chunk, &read, nullptr) && read != 0) text.append(chunk, read);
    return text;
  }

  // Closes the child's input and waits for it to end; gives its exit code.
  DWORD CloseInputAndWait() {
    Close(toChild_);
    return Wait();
  }

  // Ends the child at once, as a crash would.
  void Kill() {
    if (process_ == nullptr) return;
    TerminateProcess(process_, 9);
    Wait();
  }

  DWORD Wait() {
    if (process_ == nullptr) return 0;
    WaitForSingleObject(process_, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    CloseHandle(process_);
    process_ = nullptr;
    return code;
  }

 private:
  static void Close(HANDLE& handle) {
    if (handle != nullptr) CloseHandle(handle);
    handle = nullptr;
  }

  HANDLE process_ = nullptr;
  HANDLE toChild_ = nullptr;
  HANDLE fromChild_ = nullptr;
};

// One argument quoted for the command-line parser of the C runtime. Paths here hold no
// quotation marks and do not end in a backslash.
inline std::wstring Quoted(const std::wstring& argument) {
  return L"\"" + argument + L"\"";
}

}  // namespace orvanta::testing
