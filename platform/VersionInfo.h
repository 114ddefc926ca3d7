#pragma once
// The program's FileVersion: a NUL-terminated text in an ELF section of its own, written by
// the build (MERVOLITE_EMBED_FILE_VERSION in exactly one source file of the executable)
// and read back from a program file on disk. Stateless; callable from any thread.

#include <QString>

// Name of the ELF section that carries the version text.
#define MERVOLITE_FILE_VERSION_SECTION ".mervolite.fileversion"

// Puts `text` (a string literal such as "1.0.0.1") into the executable's version section.
#define MERVOLITE_EMBED_FILE_VERSION(text)                                                 \
  extern const char MervoliteEmbeddedFileVersion[];                                        \
  [[gnu::used, gnu::section(MERVOLITE_FILE_VERSION_SECTION)]] const char                   \
      MervoliteEmbeddedFileVersion[] = text

// The version text embedded in the 64-bit little-endian ELF file at `APath`, up to its
// terminating zero. Empty when the file cannot be read, is not such an ELF file, or has no
// version section. Reads only the headers and the one section, never the whole file.
QString ReadFileVersionText(const QString& APath);
