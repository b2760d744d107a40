// The Win32 API the add-on is written against: <windows.h> is the platform's
// own on Windows and ours (KX-node-tools/win32) on Linux.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#endif
#include <windows.h>
#include <shellapi.h>
