#include "platform/hid/Hid.h"

#include <map>
#include <mutex>
#include <utility>

#include "platform/hid/Hidraw.h"
#include "platform/hid/InterfacePath.h"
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

// The open nodes, by backend and instance (the part of the path after the second '#': it names one
// device for as long as it is plugged in, hidraw numbers being reused). An entry keeps its backend,
// so that the backend's address cannot be taken by another one while the entry exists.
struct NodeEntry {
  std::shared_ptr<Backend> backend;
  std::weak_ptr<NodeReader> node;
  unsigned access = kAccessNone;
};
std::mutex g_nodesMutex;
std::map<std::pair<const Backend*, std::string>, NodeEntry> g_nodes;

std::shared_ptr<NodeReader> AcquireNode(const std::shared_ptr<Backend>& backend,
                                        const InterfaceInfo& info, unsigned access,
                                        OpenError& error) {
  const auto parts = ParseInterfacePath(info.path);
  std::string key = LowerAscii(parts ? parts->instance : info.path);
  std::lock_guard lock(g_nodesMutex);
  std::erase_if(g_nodes, [](const auto& entry) { return entry.second.node.expired(); });
  NodeEntry& entry = g_nodes[{backend.get(), std::move(key)}];
  if (auto node = entry.node.lock(); node && (entry.access & access) == access && !node->Gone())
    return node;
  // A node that is gone or was opened without the access asked for now stays with its handles;
  // new handles get a new one. Open for both directions where allowed, so that handles with other
  // access can join later.
  unsigned mode = kAccessRead | kAccessWrite;
  std::unique_ptr<Port> port = backend->OpenPort(info, mode, error);
  if (!port && error == OpenError::AccessDenied && access != mode) {
    mode = access;
    port = backend->OpenPort(info, mode, error);
  }
  if (!port) {
    if (error == OpenError::None) error = OpenError::Failed;
    return nullptr;
  }
  auto node =
      std::make_shared<NodeReader>(std::move(port), info.descriptor, (mode & kAccessRead) != 0);
  entry = {backend, node, mode};
  return node;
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

bool InterfacePresent(std::string_view path) {
  InterfaceInfo info;
  OpenError error = OpenError::None;
  return CurrentBackend()->Lookup(path, info, error);
}

std::unique_ptr<PlugMonitor> MonitorPlugs() {
  return CurrentBackend()->MonitorPlugs();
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
  const std::shared_ptr<Backend> backend = CurrentBackend();
  InterfaceInfo info;
  if (!backend->Lookup(path, info, e)) return fail(e == OpenError::None ? OpenError::NotFound : e);
  if (!info.descriptor || info.collection >= info.descriptor->collections.size())
    return fail(OpenError::BadDescriptor);
  std::shared_ptr<NodeReader> node;
  if (access != kAccessNone) {
    node = AcquireNode(backend, info, access, e);
    if (!node) return fail(e);
  }
  auto handle = std::make_unique<Handle>(info.path, access, info.attributes,
                                         info.descriptor->collections[info.collection],
                                         std::move(node), std::move(ticket));
  // Out of descriptors for its events: fail the open rather than hand out a handle whose waits
  // cannot be ended.
  if (!handle->usable()) return fail(OpenError::Failed);
  if (error) *error = OpenError::None;
  return handle;
}

}  // namespace hid
