#pragma once
/// \file The web link control: a picture with clickable areas that open a
/// web address. Its window class is "TarvoWebStatic".

#include "host/ui.h"

/// Remembers the module handle and registers the "TarvoWebStatic" class.
void registerWebStaticClass(HINSTANCE module);
/// Unregisters the class.
void unregisterWebStaticClass();
