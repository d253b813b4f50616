#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <cstddef>

// One reader of JSON texts for every place that decodes one (records, log lines): it builds the
// value nlohmann's own parser builds, in time linear in the text whatever its shape, and refuses
// nesting deeper than a limit without a parser callback.
namespace json_reader {

// The deepest a record nests: deeper texts are refused, so that copying, masking and writing them
// back cannot exhaust the stack.
inline constexpr int kMaxDepth = 256;

struct Result {
    enum class Failure {
        None,
        Syntax, // not one JSON text; `byte` is where the reader stopped
        OutOfRange, // a number too large for a double (1e400)
        TooDeep, // a value inside more than `maxDepth` arrays and objects
        Other,
    };
    nlohmann::ordered_json value; // null unless the read succeeded
    Failure failure = Failure::None;
    std::size_t byte = 0;
};

Result read(const QByteArray& utf8, int maxDepth);

} // namespace json_reader
