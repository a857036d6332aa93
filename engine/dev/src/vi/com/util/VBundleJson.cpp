// CVBundle and JSON: serialisation to a cJSON Object and reading one back.
// Keys and strings cross as code page 0 text, except the String members of
// the UTF-8 reader.
#include <climits>
#include <cstdint>
#include <cstring>

#include "VBundleInternal.h"
#include "json/cJSONInternal.h"
#include "vi/com/util/VBundle.h"
#include "vi/com/util/json/cJSON.h"
#include "vi/vos/VCMMap.h"
#include "vi/vos/VMem.h"

namespace _mirvo_vi {

using namespace bundle_internal;

namespace {

constexpr const char* kSourceFile = "engine/dev/src/vi/com/util/VBundle";

// Code page 0 bytes of `s`, 0-terminated, in a CVMem block the caller
// releases; null when the block cannot be allocated.
char* ToCodePage0(const CVString& s) {
  const unsigned short* units = s;
  const int length = s.GetLength();
  int bytes = 0;
  if (units != nullptr && length > 0) {
    bytes = CVCMMap::WideCharToMultiByte(0, units, length, nullptr, 0, nullptr, nullptr);
  }
  if (bytes < 0 || bytes >= INT_MAX) return nullptr;
  char* text = static_cast<char*>(
      CVMem::Allocate(static_cast<unsigned int>(bytes) + 1, kSourceFile, __LINE__));
  if (text == nullptr) return nullptr;
  int written = 0;
  if (bytes > 0) {
    written = CVCMMap::WideCharToMultiByte(0, units, length, text, bytes, nullptr, nullptr);
  }
  text[written] = 0;
  return text;
}

cJSON* StringToJson(const CVString& s) {
  char* bytes = ToCodePage0(s);
  if (bytes == nullptr) return nullptr;
  cJSON* item = cJSON_CreateString(bytes);
  CVMem::Deallocate(bytes);
  if (item != nullptr && item->textValue == nullptr) {
    cJSON_Delete(item);
    return nullptr;
  }
  return item;
}

// Appends children in O(1) each, in the order given (cJSON_AddItemToArray
// walks the whole chain per call).
class ChildAppender {
 public:
  explicit ChildAppender(cJSON* parent) : parent_(parent) {}
  void Append(cJSON* item) {
    if (last_ == nullptr) {
      parent_->child = item;
    } else {
      last_->next = item;
      item->prev = last_;
    }
    last_ = item;
  }

 private:
  cJSON* parent_;
  cJSON* last_ = nullptr;
};

// Builds the JSON form of a tree of bundles, recursing once per nesting
// level; a tree that would nest deeper than the parser reads back is
// refused whole rather than printed into text no reader accepts.
class Serializer {
 public:
  // The Object of `table` at nesting level `depth` (the root is 1), or null.
  cJSON* Table(const CVBundleTable* table, int depth);

  bool tooDeep() const { return tooDeep_; }

 private:
  cJSON* ValueToJson(const Value& v, int depth);
  cJSON* Bundle(const CVBundle& b, int depth) { return Table(CVBundleTable::Of(b), depth); }

  // False (and the serialisation refused) when a container at `depth`
  // would be too deep.
  bool Fits(int depth) {
    if (depth > json_internal::kMaxNesting) tooDeep_ = true;
    return !tooDeep_;
  }

  bool tooDeep_ = false;
};

// The JSON form of one value of an Object at nesting level `depth`, or null
// when the entry is to be left out.
cJSON* Serializer::ValueToJson(const Value& v, int depth) {
  switch (v.type) {
    case CVBundle::kBool:
      return v.boolValue != 0 ? cJSON_CreateTrue() : cJSON_CreateFalse();
    case CVBundle::kNumber:
      return cJSON_CreateNumber(v.number);
    case CVBundle::kString:
      return StringToJson(*v.string);
    case CVBundle::kBundle:
      return Bundle(*v.bundle, depth + 1);
    case CVBundle::kDoubleArray: {
      const int n = v.doubles->GetSize();
      if (n == 0 || !Fits(depth + 1)) return nullptr;
      return cJSON_CreateDoubleArray(v.doubles->GetData(), n);
    }
    case CVBundle::kStringArray:
    case CVBundle::kBundleArray: {
      const bool strings = v.type == CVBundle::kStringArray;
      const int n = strings ? v.strings->GetSize() : v.bundles->GetSize();
      if (n == 0 || !Fits(depth + 1)) return nullptr;
      cJSON* array = cJSON_CreateArray();
      if (array == nullptr) return nullptr;
      ChildAppender children(array);
      for (int i = 0; i < n; ++i) {
        cJSON* item = strings ? StringToJson((*v.strings)[i]) : Bundle((*v.bundles)[i], depth + 2);
        if (item == nullptr) {
          // One item that cannot be written drops the whole entry.
          cJSON_Delete(array);
          return nullptr;
        }
        children.Append(item);
      }
      return array;
    }
    case CVBundle::kHandle:
      // The address taken as a signed 32-bit integer.
      return cJSON_CreateNumber(static_cast<double>(static_cast<int32_t>(
          static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v.handle)))));
    default:
      return nullptr;
  }
}

cJSON* Serializer::Table(const CVBundleTable* table, int depth) {
  if (table == nullptr || !Fits(depth)) return nullptr;
  cJSON* root = cJSON_CreateObject();
  if (root == nullptr) return nullptr;
  ChildAppender members(root);
  for (const auto& entry : *table) {
    char* key = ToCodePage0(entry.first);
    if (key == nullptr) continue;
    cJSON* item = ValueToJson(entry.second, depth);
    if (tooDeep_) {
      cJSON_Delete(item);
      CVMem::Deallocate(key);
      cJSON_Delete(root);
      return nullptr;
    }
    if (item != nullptr) {
      // As cJSON_AddItemToObject: a heap copy of the name, appended last.
      char* name = static_cast<char*>(CVMem::Allocate(
          static_cast<unsigned int>(std::strlen(key) + 1), kSourceFile, __LINE__));
      if (name != nullptr) {
        std::strcpy(name, key);
        item->name = name;
        members.Append(item);
      } else {
        cJSON_Delete(item);
      }
    }
    CVMem::Deallocate(key);
  }
  return root;
}

CVString ReadText(const char* text, bool utf8) {
  if (text == nullptr) return CVString();
  if (utf8) return CVCMMap::Utf8ToUnicode(text, static_cast<unsigned int>(std::strlen(text)));
  return CVString(text);
}

int ReadMembers(CVBundleTable* table, cJSON* object, bool utf8, int depth);

// A nested Object at nesting level `depth` (the root is 1). Objects deeper
// than any parsed tree are not read, so that no tree a caller builds makes
// the reader exhaust the stack.
int ReadObject(CVBundle& bundle, cJSON* object, bool utf8, int depth) {
  if (depth > json_internal::kMaxNesting) return 0;
  return ReadMembers(CVBundleTable::Of(bundle), object, utf8, depth);
}

// Reads an Array typed by its first item into `v`; false when the member is
// to be left out (anything made for it is released by the caller).
bool ReadArray(cJSON* array, bool utf8, int depth, Value& v) {
  cJSON* first = array->child;
  if (first == nullptr) return false;
  const int type = first->type;
  int n = 0;
  switch (type) {
    case cJSON_String:
      v.type = CVBundle::kStringArray;
      v.strings = NewCounted<StringArray>(1);
      if (v.strings == nullptr) return false;
      for (cJSON* item = first; item != nullptr; item = item->next, ++n) {
        if (item->type != type) return false;
        // String-array items are code page 0 text in both readers.
        CVString text = ReadText(item->textValue, false);
        v.strings->Add(text);
        if (v.strings->GetSize() != n + 1) return false;
      }
      return true;
    case cJSON_Number:
      v.type = CVBundle::kDoubleArray;
      v.doubles = NewCounted<DoubleArray>(1);
      if (v.doubles == nullptr) return false;
      for (cJSON* item = first; item != nullptr; item = item->next, ++n) {
        if (item->type != type) return false;
        v.doubles->Add(item->numberValue);
        if (v.doubles->GetSize() != n + 1) return false;
      }
      return true;
    case cJSON_Object:
      v.type = CVBundle::kBundleArray;
      v.bundles = NewCounted<BundleArray>(1);
      if (v.bundles == nullptr) return false;
      for (cJSON* item = first; item != nullptr; item = item->next, ++n) {
        if (item->type != type) return false;
        if (!v.bundles->SetSize(n + 1)) return false;
        if (ReadObject((*v.bundles)[n], item, utf8, depth + 2) == 0) return false;
      }
      return true;
    default:
      return false;  // True, False, Null or Array items: not a bundle type
  }
}

// Reads one member into `v`; false when it is to be left out.
bool ReadMember(cJSON* member, bool utf8, int depth, Value& v) {
  switch (member->type) {
    case cJSON_False:
    case cJSON_True:
      v.type = CVBundle::kBool;
      v.boolValue = member->type == cJSON_True ? 1 : 0;
      return true;
    case cJSON_Number:
      v.type = CVBundle::kNumber;
      v.number = member->numberValue;
      return true;
    case cJSON_String:
      v.type = CVBundle::kString;
      v.string = NewCounted<CVString>(1);
      if (v.string == nullptr) return false;
      *v.string = ReadText(member->textValue, utf8);
      return true;
    case cJSON_Object:
      v.type = CVBundle::kBundle;
      v.bundle = NewCounted<CVBundle>(1);
      return v.bundle != nullptr && ReadObject(*v.bundle, member, utf8, depth + 1) != 0;
    case cJSON_Array:
      return ReadArray(member, utf8, depth, v);
    default:
      return false;  // Null
  }
}

int ReadMembers(CVBundleTable* table, cJSON* object, bool utf8, int depth) {
  if (object == nullptr || object->type != cJSON_Object || table == nullptr) return 0;
  for (cJSON* member = object->child; member != nullptr; member = member->next) {
    if (member->name == nullptr || member->name[0] == 0) continue;
    Value v;
    v.number = 0.0;
    v.type = CVBundle::kNone;
    if (!ReadMember(member, utf8, depth, v)) {
      FreeValue(v);
      continue;
    }
    // Keys are code page 0 in both readers; a repeated name replaces the
    // earlier entry.
    table->Put(CVString(member->name), v);
  }
  return 1;
}

}  // namespace

cJSON* CVBundle::SerializeToJson() const {
  Serializer serializer;
  return serializer.Table(m_table, 1);
}

void CVBundle::SerializeToString(CVString& out) const {
  cJSON* json = SerializeToJson();
  if (json == nullptr) return;
  char* text = cJSON_Print(json);
  cJSON_Delete(json);
  if (text == nullptr) return;
  out = text;
  CVMem::Deallocate(text);
}

int CVBundle::InitWithJsonObject(cJSON* object) { return ReadMembers(m_table, object, false, 1); }

int CVBundle::InitWithJsonUTF8Object(cJSON* object) { return ReadMembers(m_table, object, true, 1); }

int CVBundle::InitWithString(const CVString& text) {
  if (m_table == nullptr) return 0;
  char* bytes = ToCodePage0(text);
  if (bytes == nullptr) return 0;
  cJSON* root = cJSON_Parse(bytes, 1);
  CVMem::Deallocate(bytes);
  if (root == nullptr) return 0;
  Clear();
  const int result = InitWithJsonObject(root);
  cJSON_Delete(root);
  return result;
}

}  // namespace _mirvo_vi
