#pragma once
// Connects the main window's commands to the routines that do their work (MainCommands(),
// ui/main/maincommands.h). The program calls it once, before the main window is used.

void InstallMainCommands();
