#pragma once
// Lighting modes that more than one part of the keyboard page treats apart from the others.

namespace {

constexpr int kCustomMode = 20;  // each key shows its own colour

}  // namespace
