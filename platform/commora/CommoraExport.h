// Export marker of the base library. libcommora.so is built with hidden
// visibility: only what carries COMMORA_API is part of its interface, and
// every deliverable shares that one copy (log level and capture, program
// folder, serial port pattern, delayed posts).
#pragma once

#define COMMORA_API __attribute__((visibility("default")))
