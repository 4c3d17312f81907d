/*
 * A single function-local table serves every caller; a scope moves it aside and later moves it
 * back, so nested scopes must end in reverse order.
 */
#include "ui/main/maincommands.h"

TMainCommands &MainCommands() {
  static TMainCommands commands;
  return commands;
}

MainCommandsScope::MainCommandsScope(TMainCommands commands)
    : m_previous(std::move(MainCommands())) {
  MainCommands() = std::move(commands);
}

MainCommandsScope::~MainCommandsScope() {
  MainCommands() = std::move(m_previous);
}
