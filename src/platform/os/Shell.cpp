#include "platform/os/Shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <thread>

#include "platform/os/Trace.h"

extern char** environ;

namespace os {
namespace {

std::mutex g_mutex;
std::function<bool(const std::string&)> g_opener;

bool SpawnXdgOpen(const std::string& target) {
  std::string program = "xdg-open";
  std::string argument = target;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    Trace("xdg-open could not be started");
    return false;
  }
  // Reap the opener whenever it ends; it may wait on a browser for a while.
  std::thread([pid] {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }).detach();
  return true;
}

class NoFileDialogs final : public FileDialogProvider {
 public:
  std::optional<std::filesystem::path> OpenFile(const FileDialogRequest&) override {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> SaveFile(const FileDialogRequest&) override {
    return std::nullopt;
  }
};

class NoMessageBoxes final : public MessageBoxProvider {
 public:
  MessageBoxAnswer Show(const MessageBoxRequest& request) override {
    switch (request.buttons) {
      case MessageBoxButtons::Ok:
        return MessageBoxAnswer::Ok;
      case MessageBoxButtons::OkCancel:
        return MessageBoxAnswer::Cancel;
      case MessageBoxButtons::YesNo:
        return MessageBoxAnswer::No;
      case MessageBoxButtons::YesNoCancel:
        return MessageBoxAnswer::Cancel;
    }
    return MessageBoxAnswer::Cancel;
  }
};

std::unique_ptr<FileDialogProvider> g_dialogs = std::make_unique<NoFileDialogs>();
std::unique_ptr<MessageBoxProvider> g_boxes = std::make_unique<NoMessageBoxes>();

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Glob match with '*' and '?'; enough for dialog filters.
bool Glob(const char* pattern, const char* text) {
  if (*pattern == '\0') return *text == '\0';
  if (*pattern == '*') return Glob(pattern + 1, text) || (*text != '\0' && Glob(pattern, text + 1));
  if (*text == '\0') return false;
  return (*pattern == '?' || *pattern == *text) && Glob(pattern + 1, text + 1);
}

}  // namespace

bool ShellOpen(const std::string& target) {
  std::function<bool(const std::string&)> opener;
  {
    std::lock_guard lock(g_mutex);
    opener = g_opener;
  }
  if (target.empty()) return false;
  return opener ? opener(target) : SpawnXdgOpen(target);
}

void SetShellOpener(std::function<bool(const std::string&)> opener) {
  std::lock_guard lock(g_mutex);
  g_opener = std::move(opener);
}

FileDialogProvider& FileDialogs() {
  return *g_dialogs;
}
MessageBoxProvider& MessageBoxes() {
  return *g_boxes;
}

std::unique_ptr<FileDialogProvider> SetFileDialogProvider(std::unique_ptr<FileDialogProvider> p) {
  auto previous = std::move(g_dialogs);
  g_dialogs = p ? std::move(p) : std::make_unique<NoFileDialogs>();
  return previous;
}

std::unique_ptr<MessageBoxProvider> SetMessageBoxProvider(std::unique_ptr<MessageBoxProvider> p) {
  auto previous = std::move(g_boxes);
  g_boxes = p ? std::move(p) : std::make_unique<NoMessageBoxes>();
  return previous;
}

bool MatchesFilter(const std::filesystem::path& file, const FileFilter& filter) {
  const std::string name = Lower(file.filename().string());
  return std::any_of(filter.patterns.begin(), filter.patterns.end(),
                     [&](const std::string& p) { return Glob(Lower(p).c_str(), name.c_str()); });
}

}  // namespace os
