// Command exchanges against the emulator: the protocol's own cost, and how close it stays to the
// bound a reply delay sets (no waits of our own in the path).
#include <benchmark/benchmark.h>

#include <thread>

#include "device/CommandChannel.h"
#include "device/Connection.h"
#include "device/HidDevice.h"
#include "device/InterfaceTable.h"
#include "emulator/Emulator.h"
#include "platform/hid/Hid.h"

namespace {

struct Rig {
  emu::Emulator emulator;
  device::Connection link;
  device::CommandChannel& channel = link.Channel();

  Rig(bool receiver, int delayMs) {
    hid::UseVirtualBackend();
    const auto ids = emu::IdsOf(emu::Kind::Keyboard);
    receiver ? emulator.PlugReceiver(emu::Kind::Keyboard) : emulator.PlugCable(emu::Kind::Keyboard);
    emulator.DeviceOf(emu::Kind::Keyboard)->SetReplyDelay(std::chrono::milliseconds(delayMs));
    ::HidDevice enumerator;
    enumerator.EnumerateHidPaths();
    while (const auto* path = enumerator.NextHidPath()) {
      if (device::ParsePathId(*path, "pid_") == (receiver ? ids.receiver : ids.cable) &&
          device::ParsePathId(*path, "&col") == 4) {
        link.Attach(*path, receiver);
      }
    }
  }
};

void Exchange(benchmark::State& state) {
  Rig rig(false, static_cast<int>(state.range(0)));
  int failures = 0;
  for (auto _ : state) failures += rig.channel.HostLightingOn() != 1;
  if (failures) state.SkipWithError("exchange failed");
  state.counters["exchanges/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(Exchange)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("reply_delay_ms")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void WriteKeyMap512(benchmark::State& state) {
  const bool receiver = state.range(0) != 0;
  Rig rig(receiver, 0);
  rig.channel.SetBlockSize(312);  // the emulated keyboard's 104 keys
  const std::vector<std::uint8_t> map(512, 0x20);
  for (auto _ : state)
    if (rig.channel.WriteKeyMap(map, 0) != 1) state.SkipWithError("write failed");
}
BENCHMARK(WriteKeyMap512)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("receiver")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// Closing while an exchange waits on a receiver that never answers (its reads wait up to 5 s).
void DetachSilentReceiver(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Rig rig(true, 0);
    rig.emulator.ReceiverOf(emu::Kind::Keyboard)->InjectFault({emu::FaultKind::NoReply, 100});
    std::thread waiting([&] {
      std::vector<std::uint8_t> out(8);
      rig.channel.ReadSettings(out, 0);
    });
    while (!rig.channel.Busy()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // inside its read
    state.ResumeTiming();
    rig.link.Detach();
    state.PauseTiming();
    waiting.join();
    state.ResumeTiming();
  }
}
BENCHMARK(DetachSilentReceiver)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
