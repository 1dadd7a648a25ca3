#include "platform/dui/controls/UIFileDialog.h"

#include <QFileDialog>
#include <QStringList>
#include <cctype>

#include "platform/dui/core/UIHost.h"

namespace DuiLib {
namespace {

QStringList NameFilters(const std::vector<os::FileFilter>& filters) {
  QStringList out;
  for (const os::FileFilter& filter : filters) {
    QStringList patterns;
    for (const std::string& pattern : filter.patterns)
      patterns << QString::fromStdString(CaseInsensitivePattern(pattern));
    out << QString::fromStdString(filter.description) + " (" + patterns.join(' ') + ")";
  }
  return out;
}

class QtFileDialogs final : public os::FileDialogProvider {
 public:
  std::optional<std::filesystem::path> OpenFile(const os::FileDialogRequest& request) override {
    return Run(request, QFileDialog::AcceptOpen);
  }
  std::optional<std::filesystem::path> SaveFile(const os::FileDialogRequest& request) override {
    return Run(request, QFileDialog::AcceptSave);
  }

 private:
  static std::optional<std::filesystem::path> Run(const os::FileDialogRequest& request,
                                                  QFileDialog::AcceptMode mode) {
    QFileDialog dialog(FindHost(request.owner), QString::fromStdString(request.title),
                       QString::fromStdString(request.initialFolder.string()));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    if (!request.filters.empty()) dialog.setNameFilters(NameFilters(request.filters));
    if (mode == QFileDialog::AcceptSave) {
      if (!request.defaultExtension.empty())
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
      if (!request.initialName.empty())
        dialog.selectFile(QString::fromStdString(request.initialName));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().first().toStdString());
  }
};

}  // namespace

std::unique_ptr<os::FileDialogProvider> MakeQtFileDialogProvider() {
  return std::make_unique<QtFileDialogs>();
}

void InstallQtFileDialogs() {
  os::SetFileDialogProvider(MakeQtFileDialogProvider());
}

std::string CaseInsensitivePattern(std::string_view pattern) {
  std::string out;
  for (const char c : pattern) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalpha(u) != 0) {
      out += '[';
      out += static_cast<char>(std::tolower(u));
      out += static_cast<char>(std::toupper(u));
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace DuiLib
