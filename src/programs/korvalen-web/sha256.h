// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-256, for telling a question bank the game shipped (dist/shipped-banks.sha256) from one the
// player made. A tab on plain http has no crypto.subtle, so the tab computes it itself.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace korvalen {

// The hash as 64 lower-case hex digits, as sha256sum prints it.
std::string Sha256Hex(std::span<const uint8_t> data);

}  // namespace korvalen
