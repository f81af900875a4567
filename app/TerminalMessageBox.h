#pragma once
/// \file Message boxes on the terminal: the caption and the text on one
/// stream, and a question answered from the keyboard when there is one.

#include <cstdio>

#include "host/message_box.h"

/// A handler that writes "caption: text" to `out`. A question (any box with
/// more than an OK button) reads its answer from `in` when `interactive`:
/// "y" or "yes" presses Yes (or OK), anything else the button that changes
/// nothing; without `interactive` that button answers at once.
MessageBoxHandler terminalMessageBoxes(FILE* in, FILE* out, bool interactive);

/// Answers message boxes on stderr, asking on the terminal when both
/// stdin and stderr are one.
void installTerminalMessageBoxes();
