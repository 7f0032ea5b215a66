// Shared checks of the database reader tests: read a document as one type and
// compare the fault text and place.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "json/json_codec.h"

namespace korva::test {

// A fault expected at line/column; line 0 means "any place".
struct Expected {
  std::string text;
  std::size_t line = 0;
  std::size_t column = 0;
};

template <class T>
::testing::AssertionResult reads(std::string_view json) {
  const ReadResult<T> r = read_json_document<T>(json);
  if (r.ok()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "fault \"" << r.fault.text << "\" at " << r.fault.line << ":"
                                       << r.fault.column << " reading " << json;
}

template <class T>
::testing::AssertionResult fails_with(std::string_view json, const Expected& want) {
  const ReadResult<T> r = read_json_document<T>(json);
  if (r.ok()) return ::testing::AssertionFailure() << "read without fault: " << json;
  if (r.fault.text != want.text || (want.line != 0 && (r.fault.line != want.line || r.fault.column != want.column))) {
    return ::testing::AssertionFailure() << "fault \"" << r.fault.text << "\" at " << r.fault.line << ":"
                                         << r.fault.column << ", wanted \"" << want.text << "\" at " << want.line
                                         << ":" << want.column << " reading " << json;
  }
  return ::testing::AssertionSuccess();
}

template <class T>
::testing::AssertionResult fails(std::string_view json) {
  const ReadResult<T> r = read_json_document<T>(json);
  if (r.ok()) return ::testing::AssertionFailure() << "read without fault: " << json;
  return ::testing::AssertionSuccess();
}

// The value read from a document that must read.
template <class T>
T read_ok(std::string_view json) {
  ReadResult<T> r = read_json_document<T>(json);
  EXPECT_TRUE(r.ok()) << r.fault.text << " at " << r.fault.line << ":" << r.fault.column << " reading " << json;
  return r.ok() ? std::move(*r.value) : T{};
}

}  // namespace korva::test
