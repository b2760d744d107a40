// The five functions the module registers, and the installer runs behind
// StartVNCServer. None raises an exception of its own: bad arguments give a
// fixed result; a failed Node-API step leaves its pending exception.
#pragma once

#include <napi.h>

#include "wide_strings.h"

Napi::Value GetSystemIdleTime(const Napi::CallbackInfo& info);
Napi::Value GetClipboardFilePaths(const Napi::CallbackInfo& info);
void OpenURLWithSystem(const Napi::CallbackInfo& info);
void OpenFileWithSystem(const Napi::CallbackInfo& info);
Napi::Value StartVNCServer(const Napi::CallbackInfo& info);

// Runs the installer elevated with "-remove -silent", "-install -silent" and
// "-start -silent", each after the previous run has ended, under its full
// path; runs nothing when that path names no program file (a folder, a
// document, nothing at all).
void RunServiceInstallerElevated(const WideString& executablePath);
