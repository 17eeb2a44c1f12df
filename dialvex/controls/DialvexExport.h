// Export marker of the dialog library. libdialvex.so is built with hidden
// visibility: only what carries DIALVEX_API is part of its interface.
#pragma once

#define DIALVEX_API __attribute__((visibility("default")))
