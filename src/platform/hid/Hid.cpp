#include "platform/hid/Hid.h"

#include <mutex>

#include "platform/hid/Hidraw.h"
#include "platform/hid/Virtual.h"
#include "platform/os/Trace.h"

namespace hid {
namespace {

std::mutex g_backendMutex;
std::shared_ptr<Backend> g_backend;
bool g_virtual = false;

std::shared_ptr<Backend> CurrentBackend() {
  std::lock_guard lock(g_backendMutex);
  if (!g_backend) g_backend = MakeHidrawBackend(HidrawRoots{});
  return g_backend;
}

}  // namespace

void UseVirtualBackend() {
  std::lock_guard lock(g_backendMutex);
  g_backend = virt::Bus::Instance().backend();
  g_virtual = true;
}

void UseHidrawBackend(const HidrawRoots& roots) {
  std::lock_guard lock(g_backendMutex);
  g_backend = MakeHidrawBackend(roots);
  g_virtual = false;
}

bool VirtualBackendInUse() {
  std::lock_guard lock(g_backendMutex);
  return g_virtual;
}

bool EnumerateInterfaces(std::vector<InterfaceInfo>& out, std::string* error) {
  out.clear();
  std::string reason;
  if (CurrentBackend()->Enumerate(out, reason)) return true;
  out.clear();
  os::TraceF("hid: enumeration failed: %s", reason.c_str());
  if (error) *error = reason;
  return false;
}

std::unique_ptr<Handle> Open(std::string_view path, unsigned access, unsigned share,
                             OpenError* error) {
  OpenError e = OpenError::None;
  auto fail = [&](OpenError why) {
    if (error) *error = why;
    os::TraceF("hid: open %.*s: %s", static_cast<int>(path.size()), path.data(), Describe(why));
    return nullptr;
  };
  access &= kAccessRead | kAccessWrite;
  share &= kShareRead | kShareWrite;
  // The share check comes first, as on Windows: a refused open touches no device.
  auto ticket = ShareTicket::Acquire(std::string(path), access, share);
  if (!ticket) return fail(OpenError::SharingViolation);
  InterfaceInfo info;
  std::unique_ptr<Port> port = CurrentBackend()->OpenPort(path, access, info, e);
  if (e != OpenError::None) return fail(e);
  if (!info.descriptor || info.collection >= info.descriptor->collections.size())
    return fail(OpenError::BadDescriptor);
  if (error) *error = OpenError::None;
  return std::make_unique<Handle>(info.path, access, info.attributes,
                                  info.descriptor->collections[info.collection], std::move(port),
                                  std::move(ticket));
}

}  // namespace hid
