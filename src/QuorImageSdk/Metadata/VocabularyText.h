#pragma once

// Defines the vocabulary accessor `const char* accessor()`: it returns text, kept in a named
// static array so that every call yields the same pointer. The metadata vocabulary and the
// transform vocabulary define all their texts with it.
#define QIS_VOCABULARY_TEXT(accessor, text)                                                                            \
    const char* accessor()                                                                                             \
    {                                                                                                                  \
        static constexpr char value[] = text;                                                                          \
        return value;                                                                                                  \
    }
