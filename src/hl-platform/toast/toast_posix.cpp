/*
 * Sends a desktop notification over the session bus with blocking calls. show_toast opens a
 * connection, asks the service whether it reads markup, escapes the body if so, and then sends the
 * message that notify_call builds. A failed connection or Notify call comes back as an error,
 * while a failed capability query only leaves the body unescaped.
 */
#include <dbus/dbus.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "hl-base/scope_exit.h"
#include "hl-base/text.h"
#include "hl-base/utf8.h"
#include "hl-platform/toast/toast.h"

namespace hl::platform {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kObject = "/org/freedesktop/Notifications";
// Holds for each call separately, so the two of one toast can wait 20 seconds for their replies.
constexpr int kReplyTimeoutMillis = 10'000;

using Message = std::unique_ptr<DBusMessage, decltype(&dbus_message_unref)>;

// Owns the strings that the library puts into an error. A copy would free them a second time.
class BusError {
public:
    BusError() { dbus_error_init(&error_); }
    ~BusError() { dbus_error_free(&error_); }
    BusError(const BusError&) = delete;
    BusError& operator=(const BusError&) = delete;

    DBusError* get() { return &error_; }
    // Only for an error that a failed call has filled in: until then the name and message are
    // null.
    [[nodiscard]] std::string text() const {
        return fmt::format("{}: {}", error_.name, trim(error_.message));
    }

private:
    DBusError error_;
};

// The service's name is also that of its interface, hence kService twice. The result is null when
// memory has run out.
Message method_call(const char* method) {
    return {dbus_message_new_method_call(kService, kObject, kService, method), dbus_message_unref};
}

// A null request is how a failed allocation in method_call or notify_call gets here. An error
// reply from the service also gives a null reply, with `error` filled in.
Result<Message> call(DBusConnection* bus, const Message& request) {
    if (!request) return fail("out of memory");
    BusError error;
    Message reply(
        dbus_connection_send_with_reply_and_block(bus, request.get(), kReplyTimeoutMillis, error.get()),
        dbus_message_unref);
    if (!reply) return fail(error.text());
    return reply;
}

bool reads_body_as_markup(DBusConnection* bus) {
    const auto reply = call(bus, method_call("GetCapabilities"));
    char** names = nullptr;
    int count = 0;
    if (!reply || !dbus_message_get_args(reply->get(), nullptr, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &names,
                                         &count, DBUS_TYPE_INVALID)) {
        return false;
    }
    const ScopeExit free_names([names] { dbus_free_string_array(names); });
    // The string_view makes find compare characters; a bare literal would compare pointers.
    return std::find(names, names + count, std::string_view("body-markup")) != names + count;
}

// The ampersand goes first: in the other order, the one that the replacement of "<" brings in
// would be escaped again.
std::string escape_markup(std::string_view text) {
    return replace_all(replace_all(text, "&", "&amp;"), "<", "&lt;");
}

// The library ends the process over text that is not UTF-8, and would cut a text at its first NUL.
bool append_text(DBusMessageIter& arguments, std::string_view text) {
    const std::string valid = replace_all(utf8::lossy(text), std::string_view("\0", 1), "\uFFFD");
    // For a string the library wants the address of the pointer. It copies the characters, so
    // `valid` may end with this function.
    const char* characters = valid.c_str();
    return dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING,
                                          static_cast<const void*>(&characters));
}

// Even an empty array has to state its element type, as the signature is part of the message.
bool append_empty_array(DBusMessageIter& arguments, const char* element_signature) {
    DBusMessageIter array;
    return dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, element_signature, &array) &&
           dbus_message_iter_close_container(&arguments, &array);
}

// Null when memory has run out.
Message notify_call(const Toast& toast, std::string_view body) {
    Message request = method_call("Notify");
    if (!request) return request;
    const dbus_uint32_t replaces_none = 0;
    const std::string_view no_icon;
    const auto timeout = static_cast<dbus_int32_t>(toast.timeout.count());
    DBusMessageIter arguments;
    dbus_message_iter_init_append(request.get(), &arguments);
    // The receiver goes by position and type, so the order is fixed. The chain stops at the first
    // append that fails, and the incomplete message is dropped.
    const bool complete = append_text(arguments, toast.application) &&
                          dbus_message_iter_append_basic(&arguments, DBUS_TYPE_UINT32, &replaces_none) &&
                          append_text(arguments, no_icon) && append_text(arguments, toast.title) &&
                          append_text(arguments, body) && append_empty_array(arguments, "s") &&  // actions
                          append_empty_array(arguments, "{sv}") &&                               // hints
                          dbus_message_iter_append_basic(&arguments, DBUS_TYPE_INT32, &timeout);
    if (!complete) request.reset();
    return request;
}

}  // namespace

Result<> show_toast(const Toast& toast) {
    // A connection of its own for each toast: they are rare, and one that was kept would have to be read.
    BusError error;
    DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, error.get());
    if (bus == nullptr) return fail(error.text());
    // A private connection must be closed before its last reference goes.
    const ScopeExit disconnect([bus] {
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
    });
    // By default the library would end the process when the bus disconnects.
    dbus_connection_set_exit_on_disconnect(bus, FALSE);

    HL_TRY(call(bus, notify_call(toast, reads_body_as_markup(bus) ? escape_markup(toast.body) : toast.body)));
    return {};
}

}  // namespace hl::platform
