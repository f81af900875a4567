#pragma once
/// \file The host's own classes: registered at start-up beside the modules'.

/// Adds every built-in class descriptor to TheClassDirectory() under the
/// module name "host". Calling it again adds nothing.
void RegisterBuiltinClasses();
