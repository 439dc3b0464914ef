#pragma once

namespace kelvra::ghosttyvt {

// Test hooks of our implementation of the libghostty-vt calls (absent when a real libghostty-vt
// is linked). The next `successfulCreations` object creations succeed and the one after fails
// with an out-of-memory result; a negative count turns failures off.
void failObjectCreationAfter(int successfulCreations);
// Terminals, render states, row iterators and row cells not yet freed.
int liveObjects();

} // namespace kelvra::ghosttyvt
