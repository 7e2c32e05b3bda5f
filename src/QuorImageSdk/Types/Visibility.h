#pragma once

// Classes that are thrown or identified by their type information across module boundaries.
// The plug-in is built with hidden visibility; such classes must keep default visibility so
// that a catch in the host matches what the plug-in throws.
#define QUORIMAGESDK_SHARED_TYPE __attribute__((visibility("default")))
