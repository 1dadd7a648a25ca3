#pragma once
// Opening files and addresses with the desktop's handler, and the modal questions the program asks
// the user (file dialogs, message boxes) behind providers that tests can replace.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace os {

using WindowHandle = std::uint32_t;

// Hands a path or address to xdg-open, without a shell in between. True when the opener started.
bool ShellOpen(const std::string& target);
// Replaces how ShellOpen starts programs (tests record the call); an empty function restores
// xdg-open.
void SetShellOpener(std::function<bool(const std::string& target)> opener);

struct FileFilter {
  std::string description;            // "Profile files"
  std::vector<std::string> patterns;  // "*.json"; matched without regard to case
};

struct FileDialogRequest {
  WindowHandle owner = 0;
  std::string title;
  std::vector<FileFilter> filters;
  std::filesystem::path initialFolder;
  std::string initialName;       // save dialogs
  std::string defaultExtension;  // save dialogs, without the dot
};

class FileDialogProvider {
 public:
  virtual ~FileDialogProvider() = default;
  // Nothing when the user cancels.
  virtual std::optional<std::filesystem::path> OpenFile(const FileDialogRequest& request) = 0;
  virtual std::optional<std::filesystem::path> SaveFile(const FileDialogRequest& request) = 0;
};

// Button sets and answers of a message box, with the values the program compares against.
enum class MessageBoxButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageBoxAnswer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

struct MessageBoxRequest {
  WindowHandle owner = 0;
  std::string caption;
  std::string text;
  MessageBoxButtons buttons = MessageBoxButtons::Ok;
  int dpi = 96;            // the owner's DPI, for a box drawn by the program itself
  bool textIsKey = false;  // caption and text are keys of the language table
};

class MessageBoxProvider {
 public:
  virtual ~MessageBoxProvider() = default;
  virtual MessageBoxAnswer Show(const MessageBoxRequest& request) = 0;
};

// The providers in use. Until one is installed, dialogs answer "cancelled" and message boxes the
// last button's negative answer, so nothing waits on a user who cannot be asked.
FileDialogProvider& FileDialogs();
MessageBoxProvider& MessageBoxes();
// Installs a provider; null restores the default. Returns the previous one.
std::unique_ptr<FileDialogProvider> SetFileDialogProvider(std::unique_ptr<FileDialogProvider> p);
std::unique_ptr<MessageBoxProvider> SetMessageBoxProvider(std::unique_ptr<MessageBoxProvider> p);

// True when a file name matches one of the patterns ("*.json", "*.Shoot"), without regard to case.
bool MatchesFilter(const std::filesystem::path& file, const FileFilter& filter);

}  // namespace os
