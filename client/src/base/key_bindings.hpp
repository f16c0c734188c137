// What each key does: input reads its keys here, the toolbar names them in its hover texts, and a test
// holds the README's table of keys against this one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/frame_input.hpp"

namespace qm {

enum class Command : uint8_t {
  PanUp,
  PanDown,
  PanLeft,
  PanRight,
  DesignateHarvest,
  DesignateChop,
  DesignateMine,
  DesignateHaul,
  BuildList,
  PlantList,
  DropTool,
  Back,  // one step back: the dialog, the tool, the list, then the screen
  AreasWindow,
  GoalsWindow,
  OverviewWindow,
  MessagesWindow,
  MapView,
  DebugGoblin,
  DebugFaction,
  MarkRecording,  // while recording: "something looked wrong here"
  PauseReplay,
  ReplayBack,  // 5 s
  ReplayForward,
  PreviousMarker,
  NextMarker,
};

struct KeyBinding {
  Command command;
  Key key;
  std::string_view name;  // as the player reads it on the key
  bool on_map = true;     // a key of the map; the others belong to a replay or a recording
};

inline constexpr std::array<KeyBinding, 25> kKeyBindings{{
    {Command::PanUp, Key::Up, "Up"},
    {Command::PanDown, Key::Down, "Down"},
    {Command::PanLeft, Key::Left, "Left"},
    {Command::PanRight, Key::Right, "Right"},
    {Command::DesignateHarvest, Key::H, "H"},
    {Command::DesignateChop, Key::C, "C"},
    {Command::DesignateMine, Key::M, "M"},
    {Command::DesignateHaul, Key::X, "X"},
    {Command::BuildList, Key::B, "B"},
    {Command::PlantList, Key::P, "P"},
    {Command::DropTool, Key::Z, "Z"},
    {Command::Back, Key::Escape, "Escape"},
    {Command::AreasWindow, Key::V, "V"},
    {Command::GoalsWindow, Key::O, "O"},
    {Command::OverviewWindow, Key::N, "N"},
    {Command::MapView, Key::Tab, "Tab"},
    {Command::MessagesWindow, Key::E, "E"},
    {Command::DebugGoblin, Key::G, "G"},
    {Command::DebugFaction, Key::F, "F"},
    {Command::MarkRecording, Key::K, "K", false},
    {Command::PauseReplay, Key::Space, "Space", false},
    {Command::ReplayBack, Key::J, "J", false},
    {Command::ReplayForward, Key::L, "L", false},
    {Command::PreviousMarker, Key::Comma, ",", false},
    {Command::NextMarker, Key::Period, ".", false},
}};

// How far J and L step a replay.
inline constexpr double kReplayStepSeconds = 5.0;

constexpr const KeyBinding& binding_of(Command command) {
  for (const KeyBinding& binding : kKeyBindings) {
    if (binding.command == command) return binding;
  }
  // Every command has its row: the enum and the table are declared together.
  return kKeyBindings.back();
}

constexpr Key key_of(Command command) { return binding_of(command).key; }

// "Build (B)": a hover text that names the key doing the same.
inline std::string with_key(std::string_view text, Command command) {
  std::string out(text);
  out += " (";
  out += binding_of(command).name;
  out += ')';
  return out;
}

}  // namespace qm
