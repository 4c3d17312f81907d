#pragma once
// Connects the main window's commands to the routines that do their work (MainCommands(),
// ui/main/maincommands.h), and the result summary's contact to the account's. The program
// calls it once, before the main window is used.

void InstallMainCommands();
