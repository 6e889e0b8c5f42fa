// libarchive, loaded when the first archive is read rather than before main (it pulls in a
// dozen libraries, from ICU to zstd, that a program reading no archive never needs): the
// functions the archive readers call, in one table typed from libarchive's own header.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <string>

#include "platform/shared_library.h"

namespace qz9 {

#define QZ9_LIBARCHIVE_FUNCTIONS(X)                                                              \
  X(archive_read_new) X(archive_read_free) X(archive_read_support_filter_all)                    \
  X(archive_read_support_format_all) X(archive_read_support_format_raw)                          \
  X(archive_read_support_format_zip) X(archive_read_support_format_7zip)                         \
  X(archive_read_support_format_rar) X(archive_read_support_format_rar5)                         \
  X(archive_read_support_format_cab) X(archive_read_support_format_lha)                          \
  X(archive_read_set_read_callback) X(archive_read_set_seek_callback)                            \
  X(archive_read_set_skip_callback) X(archive_read_set_callback_data) X(archive_read_open1)      \
  X(archive_read_open_memory) X(archive_read_next_header) X(archive_read_data)                   \
  X(archive_error_string) X(archive_set_error) X(archive_entry_filetype) X(archive_entry_pathname) \
  X(archive_entry_size) X(archive_entry_size_is_set) X(archive_entry_mtime)                      \
  X(archive_entry_mtime_is_set) X(archive_entry_is_encrypted)

struct Libarchive {
  QZ9_LIBARCHIVE_FUNCTIONS(QZ9_FUNCTION_POINTER)
};

// libarchive's functions, loaded at the first call; null, with the reason (the library and
// the package that holds it), when it cannot be loaded.
const Libarchive* LoadLibarchive(std::string& problem);

}  // namespace qz9
