/*
 * Reads the update manifest with nlohmann's SAX parser and builds precise error messages.
 * TrackingIterator records the furthest byte the parser has read, which lets ManifestReader turn
 * each event into a byte position. ManifestReader accepts a top-level object, with fields by key,
 * or an array, with fields by order. It ignores unknown keys and anything nested below the top
 * level, checks each field's type, and keeps the first fault with its line and column.
 * read_update_manifest pads the body, runs the parse, and then calls finish to refuse trailing
 * bytes.
 */
#include "updater/manifest.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <nlohmann/json.hpp>

#include "common/text.h"

namespace velquin::updater {
namespace {

using SaxJson = nlohmann::json;

// The field order matches kFieldNames and the array order. The first three (version, url, sha256)
// are required, and None marks a key outside the list.
enum class Field { Version, Url, Sha256, Size, Notes, None };
constexpr std::array<std::string_view, 5> kFieldNames{"version", "url", "sha256", "size", "notes"};
// Names the expected type in top-level and array-length errors.
constexpr std::string_view kRecord = "struct UpdateManifest";

// These are JSON's four insignificant white-space bytes, a narrower set than Unicode white space.
bool is_json_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Lets the reader know how far the parser has read when an event arrives: the library's
// events carry no positions.
class TrackingIterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // Every copy of the iterator shares one furthest pointer, so copies made inside the parser all
    // report to the same place.
    TrackingIterator(const char* at, const char** furthest) : at_(at), furthest_(furthest) {}
    reference operator*() const { return *at_; }
    TrackingIterator& operator++() {
        ++at_;
        // The mark only grows, so it keeps the high-water position even if an older copy advances
        // later.
        if (at_ > *furthest_) *furthest_ = at_;
        return *this;
    }
    TrackingIterator operator++(int) {
        TrackingIterator before = *this;
        ++*this;
        return before;
    }
    // Equality compares positions only. The end iterator sits one past the padded text.
    bool operator==(const TrackingIterator& other) const { return at_ == other.at_; }
    bool operator!=(const TrackingIterator& other) const { return at_ != other.at_; }

  private:
    const char* at_;
    const char** furthest_;
};

// One parsed scalar or container start, in the form that on_value and assign need.
struct Value {
    enum class Kind { Null, Boolean, Unsigned, Negative, Float, String, Map, Sequence } kind;
    std::string description;   // what was found, for type errors
    std::string text;          // String
    std::uint64_t number = 0;  // Unsigned
};

class ManifestReader final : public nlohmann::json_sax<SaxJson> {
  public:
    // `padded` is the body behind one blank (see read_update_manifest).
    ManifestReader(std::string_view body, const char* padded, const char* const* furthest)
        : body_(body), padded_(padded), furthest_(furthest) {}

    // Each callback packs its event into a Value. The second argument tells position_of_value
    // whether the library has read one byte past the value.
    bool null() override { return on_value({Value::Kind::Null, "null", {}, 0}, false); }
    bool boolean(bool val) override {
        return on_value({Value::Kind::Boolean, val ? "boolean `true`" : "boolean `false`", {}, 0},
                        false);
    }
    bool number_integer(number_integer_t val) override {
        // Non-negative signed integers are passed on as unsigned, so "size": 5 is accepted
        // whichever callback the library picks.
        if (val >= 0) return number_unsigned(static_cast<number_unsigned_t>(val));
        return on_value({Value::Kind::Negative, "integer `" + std::to_string(val) + "`", {}, 0},
                        true);
    }
    bool number_unsigned(number_unsigned_t val) override {
        return on_value({Value::Kind::Unsigned, "integer `" + std::to_string(val) + "`", {}, val},
                        true);
    }
    bool number_float(number_float_t, const string_t& s) override {
        return on_value({Value::Kind::Float, "floating point `" + s + "`", {}, 0}, true);
    }
    bool string(string_t& val) override {
        // The description quotes the string as JSON. Invalid UTF-8 is replaced instead of making
        // dump throw.
        const std::string quoted =
            SaxJson(val).dump(-1, ' ', false, SaxJson::error_handler_t::replace);
        return on_value({Value::Kind::String, "string " + quoted, std::move(val), 0}, false);
    }
    // The JSON input format never yields binary values.
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override {
        return on_value({Value::Kind::Map, "map", {}, 0}, false);
    }
    bool start_array(std::size_t) override {
        return on_value({Value::Kind::Sequence, "sequence", {}, 0}, false);
    }
    bool key(string_t& val) override {
        // Keys of nested objects are skipped. Only top-level keys select a field.
        if (depth_ != 1) return true;
        // Resetting first means the value of an unknown key is skipped.
        pending_ = Field::None;
        for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
            if (val != kFieldNames[i]) continue;
            // A duplicate is caught at its second key, before that value is read. seen_ is set
            // when the first value arrives.
            if (seen_[i]) return fail("duplicate field `" + val + "`", consumed());
            pending_ = static_cast<Field>(i);
        }
        return true;
    }
    bool end_object() override { return on_end(); }
    bool end_array() override { return on_end(); }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        if (error_.empty()) {
            if (!started_ && only_blanks_from(0)) {
                fail("EOF while parsing a value", body_.size());
            } else {
                // The library's position counts the padding blank, so one less is the offset in
                // the body.
                const std::size_t at = position == 0 ? 0 : position - 1;
                fail(library_description(ex.what()), std::min(at, body_.size()));
            }
        }
        return false;
    }

    // After the parser has stopped without an error.
    void finish() {
        // Runs only when the top-level value closed cleanly. Trailing bytes are left to this
        // method because the parse is not strict.
        if (!error_.empty() || !done_) return;
        std::size_t at = consumed();
        while (at < body_.size() && is_json_blank(body_[at])) ++at;
        if (at < body_.size()) fail("trailing characters", at + 1);
    }

    const std::string& error() const { return error_; }
    UpdateManifest& manifest() { return manifest_; }

  private:
    enum class Mode { Top, Object, Array };

    bool on_value(Value value, bool is_number) {
        started_ = true;
        // Opening a container raises the depth here, and on_end lowers it.
        const bool opens = value.kind == Value::Kind::Map || value.kind == Value::Kind::Sequence;
        // A scalar at the top level is a type error. The first container sets the mode for the
        // whole manifest.
        if (depth_ == 0) {
            if (!opens) {
                return fail(
                    "invalid type: " + value.description + ", expected " + std::string(kRecord),
                    position_of_value(is_number));
            }
            mode_ = value.kind == Value::Kind::Map ? Mode::Object : Mode::Array;
            depth_ = 1;
            return true;
        }
        // Inside nested values nothing is stored. Only the depth is tracked, so on_end can tell
        // when the top level closes.
        if (depth_ > 1) {
            if (opens) ++depth_;
            return true;
        }
        Field field = pending_;
        // In array form the element index picks the field. A sixth element is reported as trailing
        // characters at its first byte.
        if (mode_ == Mode::Array) {
            if (index_ >= kFieldNames.size()) return fail("trailing characters", next_element());
            field = static_cast<Field>(index_++);
        }
        pending_ = Field::None;
        // The value of an unknown key is skipped. If it opens a container, that container's
        // contents are skipped too.
        if (field == Field::None) {
            if (opens) ++depth_;
            return true;
        }
        seen_[static_cast<std::size_t>(field)] = true;
        // last_end_ is just past this value. Type errors and next_element measure from it.
        last_end_ = position_of_value(is_number);
        return assign(field, std::move(value));
    }

    bool assign(Field field, Value value) {
        using Kind = Value::Kind;
        switch (field) {
            case Field::Version:
            case Field::Url:
            case Field::Sha256: {
                // These three fields take strings only, and null is refused, unlike for notes.
                if (value.kind != Kind::String) return type_error(value, "a string");
                std::string& slot = field == Field::Version ? manifest_.version
                                    : field == Field::Url   ? manifest_.url
                                                            : manifest_.sha256;
                slot = std::move(value.text);
                return true;
            }
            case Field::Size:
                // A negative size gets "invalid value" while other kinds get "invalid type". For
                // example, -1 gives "invalid value: integer `-1`, expected u64".
                if (value.kind == Kind::Negative) {
                    return fail("invalid value: " + value.description + ", expected u64",
                                last_end_);
                }
                if (value.kind != Kind::Unsigned) return type_error(value, "u64");
                manifest_.size = value.number;
                return true;
            case Field::Notes:
                // Null clears notes, the same result as leaving the field out.
                if (value.kind == Kind::Null) {
                    manifest_.notes.reset();
                    return true;
                }
                if (value.kind != Kind::String) return type_error(value, "a string");
                manifest_.notes = std::move(value.text);
                return true;
            case Field::None:
                break;
        }
        return true;
    }

    bool on_end() {
        // Every close lowers the depth, but only the close of the top level finishes the manifest.
        if (--depth_ != 0) return true;
        done_ = true;
        if (mode_ == Mode::Object) {
            // In object form the first three fields must be present. A missing one is reported at
            // the closing brace.
            for (std::size_t i = 0; i < 3; ++i) {
                if (!seen_[i]) {
                    return fail("missing field `" + std::string(kFieldNames[i]) + "`", consumed());
                }
            }
        } else if (index_ < 3) {
            return fail("invalid length " + std::to_string(index_) + ", expected " +
                            std::string(kRecord) + " with 5 elements",
                        consumed());
        }
        return true;
    }

    bool type_error(const Value& value, std::string_view expected) {
        return fail("invalid type: " + value.description + ", expected " + std::string(expected),
                    last_end_);
    }

    // Bytes of the body read so far.
    std::size_t consumed() const {
        const auto read = static_cast<std::size_t>(*furthest_ - padded_);
        // The pointer distance counts the padding blank, so one is taken off. For example,
        // furthest at padded+10 means 9 body bytes. The result is clamped to the body size.
        return read == 0 ? 0 : std::min(read - 1, body_.size());
    }

    // The library reads one byte past a number before it reports it.
    std::size_t position_of_value(bool is_number) const {
        std::size_t at = consumed();
        // A number is recognised only after the byte that ends it. For example, in "size": 12, the
        // comma is already read, and stepping back over it gives the position just past "12". A
        // number at the very end of the input leaves a digit last, so nothing is stepped back.
        if (is_number && at > 0 && !is_digit(body_[at - 1])) --at;
        return at;
    }

    // Where the element after the last one read begins, counted as read.
    std::size_t next_element() const {
        // The scan skips blanks, one optional comma and more blanks, then returns one past the
        // next element's first byte. This matches the one-based column used in finish.
        std::size_t at = last_end_;
        while (at < body_.size() && is_json_blank(body_[at])) ++at;
        if (at < body_.size() && body_[at] == ',') ++at;
        while (at < body_.size() && is_json_blank(body_[at])) ++at;
        return std::min(at + 1, body_.size());
    }

    bool only_blanks_from(std::size_t at) const {
        for (; at < body_.size(); ++at) {
            if (!is_json_blank(body_[at])) return false;
        }
        return true;
    }

    // The library's message without its own prefix and position. Its quote of the input can
    // end inside a multi-byte character.
    static std::string library_description(std::string_view what) {
        // The message is cut after the ": " that follows "column ", dropping the library's
        // exception prefix and its own line and column.
        const std::size_t column = what.find("column ");
        if (column != std::string_view::npos) {
            const std::size_t colon = what.find(": ", column);
            if (colon != std::string_view::npos) what.remove_prefix(colon + 2);
        }
        // The library's quote of the input can end inside a multi-byte character, so the text is
        // made valid UTF-8 here.
        return text::to_valid_utf8_lossy(what);
    }

    bool fail(std::string description, std::size_t at) {
        std::size_t line = 1, line_start = 0;
        for (std::size_t i = 0; i < at; ++i) {
            if (body_[i] == '\n') {
                ++line;
                line_start = i + 1;
            }
        }
        error_ = description + " at line " + std::to_string(line) + " column " +
                 std::to_string(at - line_start);
        return false;
    }

    // body_ is the unpadded text that positions and messages refer to. padded_ and furthest_ are
    // shared with the iterators.
    std::string_view body_;
    const char* padded_;
    const char* const* furthest_;
    Mode mode_ = Mode::Top;
    // The depth is 0 before the top-level value and 1 directly inside it.
    std::size_t depth_ = 0;
    std::size_t index_ = 0;
    std::size_t last_end_ = 0;
    // The field selected by the last top-level key, consumed by the next value.
    Field pending_ = Field::None;
    std::array<bool, 5> seen_{};
    bool started_ = false;
    bool done_ = false;
    std::string error_;
    UpdateManifest manifest_;
};

}  // namespace

Result<UpdateManifest> read_update_manifest(std::string_view body) {
    // The library skips a leading byte-order mark, which a manifest may not have; a blank in
    // front keeps the mark in the text so that it is refused like any other stray byte.
    std::string padded;
    padded.reserve(body.size() + 1);
    // The leading blank shifts every library position by one, which consumed and parse_error take
    // off again.
    padded.push_back(' ');
    padded.append(body);

    // While furthest is still at the start, consumed reports 0.
    const char* furthest = padded.data();
    ManifestReader reader(body, padded.data(), &furthest);
    const TrackingIterator first(padded.data(), &furthest);
    const TrackingIterator last(padded.data() + padded.size(), &furthest);
    // The last argument turns strict mode off, so the parser stops after the first complete value.
    // Every false result has already recorded an error through fail.
    if (SaxJson::sax_parse(first, last, &reader, nlohmann::json::input_format_t::json, false)) {
        reader.finish();
    }
    if (!reader.error().empty()) return make_error(reader.error());
    // Fields missing from an object keep their defaults: size 0 and no notes.
    return std::move(reader.manifest());
}

}  // namespace velquin::updater
