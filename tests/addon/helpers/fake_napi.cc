/*
 * Implements the Node-API functions an add-on imports, on plain FakeValue objects instead of a
 * JavaScript engine. Nearly every function first goes through Enter, which logs the call, counts
 * it by name and may return an injected failure before any work is done. Functions that could run
 * JavaScript are also refused while an exception is pending. Log, counters, faults, last error and
 * pending exception all live in the environment, where the host program sets the faults and reads
 * the results. Handles are just cast pointers to values, so scopes and references have no effect
 * on lifetime.
 */
#include "fake_napi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef KX_FAKE_ORIGIN
// A build can define another name, so that the same source compiled into another module marks the
// calls it answers as its own.
#define KX_FAKE_ORIGIN "host"
#endif

namespace {

// Every call is recorded; a matching fault makes it fail with its status and
// message, as Node-API's last error info then tells.
napi_status Enter(napi_env env, const char* name) {
  // Logged before the fault check, so calls that fail or are refused show up as well. calls and
  // origins grow together: the same index describes the same call.
  env->calls.push_back(name);
  env->origins.push_back(KX_FAKE_ORIGIN);
  // Counts start at 1 for each name. A fault with nth 2 fails the second call only; the third
  // works again.
  const int count = ++env->counts[name];
  for (const FakeFault& fault : env->faults) {
    if (fault.function == name && fault.nth == count) {
      env->lastError.error_code = fault.status;
      // The text is copied into the environment first because error_message only points to it. The
      // pointer holds until a later fault replaces the text.
      env->lastMessage = fault.message;
      env->lastError.error_message = fault.hasMessage ? env->lastMessage.c_str() : nullptr;
      return fault.status;
    }
  }
  // Success also resets the error info, so an add-on has to read it before making its next
  // ordinary call.
  env->lastError.error_code = napi_ok;
  env->lastError.error_message = nullptr;
  return napi_ok;
}

napi_status Fail(napi_env env, napi_status status) {
  env->lastError.error_code = status;
  env->lastError.error_message = nullptr;
  return status;
}

// Returns from the function that uses it, which must have a parameter called env. The do-while
// makes it a single statement.
#define ENTER(name)                              \
  do {                                           \
    if (napi_status s = Enter(env, name)) return s; \
  } while (0)

// The runtime refuses every call that may run JavaScript (property access,
// function creation, throwing) while an exception is pending, until the
// pending one has been taken with napi_get_and_clear_last_exception.
napi_status RefuseWhilePending(napi_env env) {
  if (!env->pending) return napi_ok;
  env->lastError.error_code = napi_pending_exception;
  env->lastError.error_message = "An exception is pending";
  return napi_pending_exception;
}

// The injected fault is tried first and so wins over the pending-exception status. A refused call
// is still logged and counted.
#define ENTER_MAY_RUN_JS(name)                          \
  do {                                                  \
    ENTER(name);                                        \
    if (napi_status s = RefuseWhilePending(env)) return s; \
  } while (0)

// Only builds the error; nothing is pending until napi_throw gets it. kind is kept as a pointer,
// so it has to be a string literal or live as long as the value.
napi_status MakeError(napi_env env, napi_value msg, napi_value* result, const char* kind) {
  if (!msg || !result) return Fail(env, napi_invalid_arg);
  FakeValue* error = env->New(napi_object);
  error->errorKind = kind;
  error->text = AsFake(msg)->text;
  *result = AsNapi(error);
  return napi_ok;
}

// Keys match by their text, not by identity, so a newly made string finds a property set under
// another handle.
FakeValue* FindProperty(FakeValue* object, FakeValue* key) {
  for (auto& [k, v] : object->properties)
    if (k->text == key->text) return v;
  return nullptr;
}

}  // namespace

extern "C" {

napi_status NAPI_CDECL napi_get_last_error_info(node_api_basic_env benv, const napi_extended_error_info** result) {
  // Does not use ENTER, because Enter would overwrite the very error info being asked for. It
  // logs, counts and checks faults by hand, and a fault here returns its status without touching
  // lastError.
  napi_env env = benv;
  env->calls.push_back("napi_get_last_error_info");
  env->origins.push_back(KX_FAKE_ORIGIN);
  const int count = ++env->counts["napi_get_last_error_info"];
  for (const FakeFault& fault : env->faults)
    if (fault.function == "napi_get_last_error_info" && fault.nth == count) return fault.status;
  *result = &env->lastError;  // left as it is: the info is about the call before
  return napi_ok;
}

napi_status NAPI_CDECL napi_get_undefined(napi_env env, napi_value* result) {
  // Makes a new value on each call, so two undefined handles differ as pointers.
  ENTER("napi_get_undefined");
  *result = AsNapi(env->New(napi_undefined));
  return napi_ok;
}

napi_status NAPI_CDECL napi_create_object(napi_env env, napi_value* result) {
  ENTER("napi_create_object");
  *result = AsNapi(env->New(napi_object));
  return napi_ok;
}

napi_status NAPI_CDECL napi_create_array(napi_env env, napi_value* result) {
  ENTER("napi_create_array");
  *result = AsNapi(env->New(napi_object));
  return napi_ok;
}

napi_status NAPI_CDECL napi_create_array_with_length(napi_env env, size_t length, napi_value* result) {
  ENTER("napi_create_array_with_length");
  FakeValue* array = env->New(napi_object);
  // Slots stay null until napi_set_element fills them, and the host prints such a slot as null.
  // Length 3 with only index 0 set shows one value and two nulls.
  array->elements.resize(length, nullptr);
  *result = AsNapi(array);
  return napi_ok;
}

napi_status NAPI_CDECL napi_create_double(napi_env env, double value, napi_value* result) {
  ENTER("napi_create_double");
  FakeValue* number = env->New(napi_number);
  number->number = value;
  *result = AsNapi(number);
  return napi_ok;
}

napi_status NAPI_CDECL napi_create_string_utf8(napi_env env, const char* str, size_t length, napi_value* result) {
  ENTER("napi_create_string_utf8");
  // NAPI_AUTO_LENGTH is not zero, so a null str is accepted only with an explicit length of 0.
  if (!result || (!str && length)) return Fail(env, napi_invalid_arg);
  FakeValue* text = env->New(napi_string);
  // An explicit length keeps NUL bytes inside the text; NAPI_AUTO_LENGTH stops at the first one.
  text->text = length == NAPI_AUTO_LENGTH ? std::string(str) : std::string(str, length);
  *result = AsNapi(text);
  return napi_ok;
}

napi_status NAPI_CDECL napi_create_function(napi_env env, const char* utf8name, size_t length, napi_callback cb,
                                            void* data, napi_value* result) {
  ENTER_MAY_RUN_JS("napi_create_function");
  FakeValue* function = env->New(napi_function);
  if (utf8name) function->functionName = length == NAPI_AUTO_LENGTH ? utf8name : std::string(utf8name, length);
  // The host calls cb directly and passes data back through FakeCallInfo, from which
  // napi_get_cb_info returns it.
  function->callback = cb;
  function->data = data;
  *result = AsNapi(function);
  return napi_ok;
}

napi_status NAPI_CDECL napi_add_finalizer(napi_env env, napi_value, void*, node_api_basic_finalize, void*,
                                          napi_ref* result) {
  ENTER("napi_add_finalizer");
  // Finalizers are only counted, never run, so there is no reference to hand out.
  if (result) *result = nullptr;
  ++env->finalizers;
  return napi_ok;
}

napi_status NAPI_CDECL napi_create_error(napi_env env, napi_value, napi_value msg, napi_value* result) {
  // The unnamed argument is the error code, which is ignored and does not appear in the report.
  ENTER("napi_create_error");
  return MakeError(env, msg, result, "Error");
}

napi_status NAPI_CDECL napi_create_type_error(napi_env env, napi_value, napi_value msg, napi_value* result) {
  ENTER("napi_create_type_error");
  return MakeError(env, msg, result, "TypeError");
}

napi_status NAPI_CDECL napi_throw(napi_env env, napi_value error) {
  // While an exception is pending a second throw is refused, so the first one stays.
  ENTER_MAY_RUN_JS("napi_throw");
  if (!error) return Fail(env, napi_invalid_arg);
  env->pending = AsFake(error);
  return napi_ok;
}

napi_status NAPI_CDECL napi_is_exception_pending(napi_env env, bool* result) {
  // Plain ENTER, since this question has to be answered while an exception is pending.
  ENTER("napi_is_exception_pending");
  *result = env->pending != nullptr;
  return napi_ok;
}

napi_status NAPI_CDECL napi_get_and_clear_last_exception(napi_env env, napi_value* result) {
  // Must work while an exception is pending, as it is the add-on's way to end that state. With
  // none pending it gives undefined and still succeeds.
  ENTER("napi_get_and_clear_last_exception");
  *result = env->pending ? AsNapi(env->pending) : AsNapi(env->New(napi_undefined));
  env->pending = nullptr;
  return napi_ok;
}

napi_status NAPI_CDECL napi_typeof(napi_env env, napi_value value, napi_valuetype* result) {
  ENTER("napi_typeof");
  if (!value) return Fail(env, napi_invalid_arg);
  *result = AsFake(value)->type;
  return napi_ok;
}

napi_status NAPI_CDECL napi_get_value_bool(napi_env env, napi_value value, bool* result) {
  ENTER("napi_get_value_bool");
  // No conversion takes place: a number or string is an error. A null handle gets this same status
  // rather than napi_invalid_arg.
  if (!value || AsFake(value)->type != napi_boolean) return Fail(env, napi_boolean_expected);
  *result = AsFake(value)->boolean;
  return napi_ok;
}

napi_status NAPI_CDECL napi_get_value_string_utf8(napi_env env, napi_value value, char* buf, size_t bufsize,
                                                  size_t* result) {
  ENTER("napi_get_value_string_utf8");
  if (!value || AsFake(value)->type != napi_string) return Fail(env, napi_string_expected);
  const std::string& text = AsFake(value)->text;
  // Without a buffer this is a size query. The size leaves out the ending NUL, so the caller has
  // to add one byte for it.
  if (!buf) {
    if (result) *result = text.size();
    return napi_ok;
  }
  // Room is kept for the NUL. "hello" with bufsize 4 copies "hel", ends it with NUL and reports 3.
  // The cut is made by bytes and can split a UTF-8 character. With bufsize 0 nothing is written.
  const size_t n = bufsize ? std::min(text.size(), bufsize - 1) : 0;
  memcpy(buf, text.data(), n);
  if (bufsize) buf[n] = 0;
  if (result) *result = n;
  return napi_ok;
}

napi_status NAPI_CDECL napi_set_property(napi_env env, napi_value object, napi_value key, napi_value value) {
  ENTER_MAY_RUN_JS("napi_set_property");
  if (!object || !key || !value) return Fail(env, napi_invalid_arg);
  // Appends without looking for an equal key, so the host sees each set in the order it was made.
  AsFake(object)->properties.emplace_back(AsFake(key), AsFake(value));
  return napi_ok;
}

napi_status NAPI_CDECL napi_has_property(napi_env env, napi_value object, napi_value key, bool* result) {
  ENTER_MAY_RUN_JS("napi_has_property");
  if (!object || !key) return Fail(env, napi_invalid_arg);
  *result = FindProperty(AsFake(object), AsFake(key)) != nullptr;
  return napi_ok;
}

napi_status NAPI_CDECL napi_get_property(napi_env env, napi_value object, napi_value key, napi_value* result) {
  ENTER_MAY_RUN_JS("napi_get_property");
  if (!object || !key) return Fail(env, napi_invalid_arg);
  FakeValue* found = FindProperty(AsFake(object), AsFake(key));
  *result = AsNapi(found ? found : env->New(napi_undefined));
  return napi_ok;
}

napi_status NAPI_CDECL napi_define_properties(napi_env env, napi_value object, size_t count,
                                              const napi_property_descriptor* properties) {
  ENTER_MAY_RUN_JS("napi_define_properties");
  // Only utf8name and value are taken from a descriptor; accessors, methods and attributes are not
  // recorded. The properties join the same list that napi_set_property fills.
  for (size_t i = 0; i < count; ++i) {
    FakeValue* key = env->New(napi_string);
    key->text = properties[i].utf8name ? properties[i].utf8name : "";
    AsFake(object)->properties.emplace_back(key, AsFake(properties[i].value));
  }
  return napi_ok;
}

napi_status NAPI_CDECL napi_set_element(napi_env env, napi_value object, uint32_t index, napi_value value) {
  ENTER_MAY_RUN_JS("napi_set_element");
  if (!object || !value) return Fail(env, napi_invalid_arg);
  auto& elements = AsFake(object)->elements;
  // Grows the list to reach index and leaves gaps null. Index 4 on two elements gives five, with 2
  // and 3 empty.
  if (elements.size() <= index) elements.resize(index + 1, nullptr);
  elements[index] = AsFake(value);
  return napi_ok;
}

napi_status NAPI_CDECL napi_get_cb_info(napi_env env, napi_callback_info cbinfo, size_t* argc, napi_value* argv,
                                        napi_value* this_arg, void** data) {
  ENTER("napi_get_cb_info");
  const FakeCallInfo* info = reinterpret_cast<const FakeCallInfo*>(cbinfo);
  if (argv && argc) {
    // On entry *argc is the capacity of argv, so it must be read here before the real count
    // replaces it below. With room for 3 and one argument passed, the other two slots become
    // undefined and *argc ends as 1. With five passed, three are copied and *argc ends as 5.
    for (size_t i = 0; i < *argc; ++i)
      argv[i] = i < info->args.size() ? info->args[i] : AsNapi(env->New(napi_undefined));
  }
  if (argc) *argc = info->args.size();
  if (this_arg) *this_arg = info->self;
  if (data) *data = info->data;
  return napi_ok;
}

napi_status NAPI_CDECL napi_create_reference(napi_env env, napi_value value, uint32_t, napi_ref* result) {
  // The reference is the value's own pointer under another type, and the initial count is ignored.
  // napi_get_reference_value casts it back.
  ENTER("napi_create_reference");
  if (!value) return Fail(env, napi_invalid_arg);
  *result = reinterpret_cast<napi_ref>(value);
  return napi_ok;
}

napi_status NAPI_CDECL napi_delete_reference(napi_env env, napi_ref) {
  // Nothing is freed, because the reference never was a separate object.
  ENTER("napi_delete_reference");
  return napi_ok;
}

napi_status NAPI_CDECL napi_get_reference_value(napi_env env, napi_ref ref, napi_value* result) {
  ENTER("napi_get_reference_value");
  *result = reinterpret_cast<napi_value>(ref);
  return napi_ok;
}

napi_status NAPI_CDECL napi_open_handle_scope(napi_env env, napi_handle_scope* result) {
  // The environment pointer serves as a scope handle that is not null; closing a scope does
  // nothing.
  ENTER("napi_open_handle_scope");
  *result = reinterpret_cast<napi_handle_scope>(env);
  return napi_ok;
}

napi_status NAPI_CDECL napi_close_handle_scope(napi_env env, napi_handle_scope) {
  ENTER("napi_close_handle_scope");
  return napi_ok;
}

NAPI_NO_RETURN void NAPI_CDECL napi_fatal_error(const char* location, size_t location_len, const char* message,
                                                size_t message_len) {
  const std::string where = location_len == NAPI_AUTO_LENGTH ? location : std::string(location, location_len);
  const std::string what = message_len == NAPI_AUTO_LENGTH ? message : std::string(message, message_len);
  // Takes the place of the host's normal report, which is not printed once this function has been
  // called.
  printf("{\"fatal\":{\"location\":\"%s\",\"message\":\"%s\",\"origin\":\"%s\"}}\n", where.c_str(), what.c_str(),
         KX_FAKE_ORIGIN);
  // _Exit does not flush stdio buffers, so without this the line could be lost when stdout is a
  // pipe. Exit code 3 sets this end apart from the host's own 0, 1 and 2.
  fflush(stdout);
  _Exit(3);
}

// Present in the add-on's import list through node-addon-api; never wanted here.
napi_status NAPI_CDECL napi_call_function(napi_env env, napi_value, napi_value, size_t, const napi_value*,
                                          napi_value*) {
  ENTER_MAY_RUN_JS("napi_call_function");
  // Never calls the function: once logged, the call fails even when no fault was injected.
  return Fail(env, napi_generic_failure);
}
napi_status NAPI_CDECL napi_async_destroy(napi_env env, napi_async_context) {
  ENTER("napi_async_destroy");
  return napi_ok;
}
napi_status NAPI_CDECL napi_close_callback_scope(napi_env env, napi_callback_scope) {
  ENTER("napi_close_callback_scope");
  return napi_ok;
}
napi_status NAPI_CDECL napi_open_escapable_handle_scope(napi_env env, napi_escapable_handle_scope* result) {
  ENTER("napi_open_escapable_handle_scope");
  *result = reinterpret_cast<napi_escapable_handle_scope>(env);
  return napi_ok;
}
napi_status NAPI_CDECL napi_close_escapable_handle_scope(napi_env env, napi_escapable_handle_scope) {
  ENTER("napi_close_escapable_handle_scope");
  return napi_ok;
}
napi_status NAPI_CDECL napi_escape_handle(napi_env env, napi_escapable_handle_scope, napi_value escapee,
                                          napi_value* result) {
  // Values do not belong to a scope here, so the same handle stays valid outside it.
  ENTER("napi_escape_handle");
  *result = escapee;
  return napi_ok;
}

}  // extern "C"
