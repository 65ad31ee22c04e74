#pragma once

#include "engine/core/log.h"

// Included by a fuzzer whose inputs are made of damage: the warnings about it would only slow the run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zembrel::SetLogLevel(zembrel::LogLevel::Unhandled);
  return 0;
}
