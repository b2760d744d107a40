// A stand-in Node-API for driving the add-on outside a JavaScript runtime: a
// tiny value model, a record of every Node-API call the add-on makes, and
// failures injected into chosen calls. Built into the fake host executable,
// and on Windows a second time as a fake "libnode.dll".
#pragma once

#include <node_api.h>

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct FakeValue {
  napi_valuetype type = napi_undefined;
  double number = 0;
  bool boolean = false;
  std::string text;                                 // strings; the message of errors
  std::vector<std::pair<FakeValue*, FakeValue*>> properties;  // in the order set
  std::vector<FakeValue*> elements;
  napi_callback callback = nullptr;
  void* data = nullptr;
  std::string functionName;
  const char* errorKind = nullptr;  // "Error" or "TypeError" for error objects
};

struct FakeFault {
  std::string function;  // Node-API function to fail
  int nth = 1;           // which of its calls
  napi_status status = napi_generic_failure;
  bool hasMessage = false;
  std::string message;
};

struct FakeCallInfo {
  std::vector<napi_value> args;
  napi_value self = nullptr;
  void* data = nullptr;
};

struct napi_env__ {
  std::deque<FakeValue> values;
  std::vector<std::string> calls;
  std::vector<std::string> origins;  // the module that answered each call
  std::map<std::string, int> counts;
  std::vector<FakeFault> faults;
  napi_extended_error_info lastError{};
  std::string lastMessage;
  FakeValue* pending = nullptr;
  int finalizers = 0;

  FakeValue* New(napi_valuetype type) {
    values.emplace_back();
    values.back().type = type;
    return &values.back();
  }
};

inline napi_value AsNapi(FakeValue* v) { return reinterpret_cast<napi_value>(v); }
inline FakeValue* AsFake(napi_value v) { return reinterpret_cast<FakeValue*>(v); }
