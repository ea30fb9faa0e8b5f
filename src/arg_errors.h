// The errors that wrong fields of the options object raise, in the words,
// types and codes of Node's own: ERR_INVALID_ARG_TYPE (a TypeError),
// ERR_INVALID_ARG_VALUE (a TypeError) and ERR_OUT_OF_RANGE (a RangeError).
// Each raises nothing when an exception of the call stands already, so the
// first exception of a call is the one its caller sees.
#ifndef TESSALY_ARG_ERRORS_H_
#define TESSALY_ARG_ERRORS_H_

#include <napi.h>

#include <string>

// Number.isInteger.
bool IsInteger(double value);

// What a value of the wrong type was, as Node's ERR_INVALID_ARG_TYPE says
// it: "null", "an instance of Map", "function f", "type number (42)".
std::string DescribeReceived(Napi::Value value);

// A string as util.inspect shows it: quoted, its control characters and
// backslashes escaped ('a\nb', "it's").
std::string InspectString(const std::string& text);

// A number as Node's ERR_OUT_OF_RANGE shows it: "1.5", "-0", "NaN",
// "1_099_511_627_776".
std::string DescribeNumber(Napi::Value number);

// A TypeError with a code and an exact message.
void RaiseTypeError(Napi::Env env, const char* code,
                    const std::string& message);

// `The "options.<property>" property must be <expected>. Received ...`
void RaiseInvalidType(Napi::Env env, const std::string& property,
                      const char* expected, Napi::Value received);

// `The property 'options.<property>' must be <requirement>. Received
// <inspected>`, the inspected value cut after 128 characters.
void RaiseInvalidValue(Napi::Env env, const std::string& property,
                       const char* requirement, const std::string& inspected);

// `The value of "options.<what>" is out of range. It must be <range>.
// Received <received>`
void RaiseOutOfRange(Napi::Env env, const std::string& what,
                     const std::string& range, const std::string& received);

#endif  // TESSALY_ARG_ERRORS_H_
