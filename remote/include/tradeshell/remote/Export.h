// Symbols of libtradeshell_remote that its users may name; everything else stays hidden.
#pragma once

#define TS_REMOTE_API __attribute__((visibility("default")))
