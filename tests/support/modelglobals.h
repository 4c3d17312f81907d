#pragma once
// The model's globals as after a login: ModelStartup with positive normalising constants,
// so that an evaluation gives finite figures.

// ModelStartup, then every normalising constant set to a usable positive value.
void StartModelWithUsableNormalisers();
