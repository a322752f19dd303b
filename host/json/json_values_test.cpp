#include <gtest/gtest.h>

#include <sstream>

#include "quarix/extension.h"
#include "quarix/json_values.h"
#include "quarix/testing.h"

namespace {

using quarix::Json;
using quarix::typedJson;
using quarix::valueFromJson;

std::string shapeOf(const vqArray* v) {
  std::string text = vqGetClassName(v);
  for (size_t d = 0; d < vqGetNumberOfDimensions(v); ++d)
    text += " " + std::to_string(v->get_dimensions()[d]);
  return text;
}

TEST(JsonValues, PlainJsonMapsToTheDocumentedClassesAndShapes) {
  struct Case {
    const char* json;
    const char* shape;
  } cases[] = {
      {"3.5", "double 1 1"},
      {"true", "logical 1 1"},
      {"\"abc\"", "char 1 3"},
      {"\"\"", "char 1 0"},
      {"null", "double 0 0"},
      {"[1, 2, 3]", "double 1 3"},
      {"[[1, 2], [3, 4], [5, 6]]", "double 3 2"},
      {"[[1, 2], [3]]", "cell 1 2"},
      {"[1, \"a\"]", "cell 1 2"},
      {"{\"b\": 1, \"a\": 2}", "struct 1 1"},
      {"{\"class\": \"uint16\", \"size\": [2, 1, 2], \"data\": [1, 2, 3, 4]}", "uint16 2 1 2"},
      {"{\"class\": \"cell\", \"size\": [0, 0], \"data\": []}", "cell 0 0"},
      {"[[], []]", "double 2 0"},
      {"\"a\\u0000b\"", "char 1 3"},  // NUL kept
      {"{\"class\": \"double\", \"size\": [], \"data\": []}", "double 0 0"},
      // Not a class the host knows and no data: an ordinary structure.
      {"{\"class\": \"Point\", \"size\": [1, 2]}", "struct 1 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    quarix::Value v = valueFromJson(Json::parse(c.json));
    EXPECT_EQ(shapeOf(v.get()), c.shape);
  }
}

TEST(JsonValues, MatrixRowsAreRowsAndFieldOrderIsKept) {
  quarix::Value m = valueFromJson(Json::parse("[[1, 2], [3, 4]]"));
  EXPECT_EQ(vqGetPr(m.get())[1], 3.0);  // column-major: (2,1)
  quarix::Value s = valueFromJson(Json::parse("{\"zeta\": 1, \"alpha\": 2}"));
  EXPECT_STREQ(vqGetFieldNameByNumber(s.get(), 0), "zeta");
}

TEST(JsonValues, TypedFormRoundTripsEveryKind) {
  const char* typed[] = {
      R"({"class":"double","size":[1,3],"data":[1.5,"NaN","-Inf"]})",
      R"({"class":"double","size":[1,1],"data":[1],"imag":[-2]})",
      R"({"class":"int64","size":[1,2],"data":[-9223372036854775808,9223372036854775807]})",
      R"({"class":"uint64","size":[1,1],"data":[18446744073709551615]})",
      R"({"class":"logical","size":[2,1],"data":[true,false]})",
      R"({"class":"char","size":[1,3],"data":"a😀"})",
      R"({"class":"cell","size":[1,2],"data":[{"class":"char","size":[1,1],"data":"x"},{"class":"double","size":[0,0],"data":[]}]})",
      R"({"class":"struct","size":[1,2],"data":[{"a":{"class":"double","size":[1,1],"data":[1]}},{"a":{"class":"double","size":[1,1],"data":[2]}}]})",
      R"({"class":"struct","size":[0,0],"fields":["a","b"],"data":[]})",
      R"({"class":"object","size":[1,1],"className":"Point","data":[{"x":{"class":"double","size":[1,1],"data":[3]}}]})",
  };
  for (const char* text : typed) {
    SCOPED_TRACE(text);
    quarix::Value v = valueFromJson(Json::parse(text));
    EXPECT_EQ(typedJson(v.get()), Json::parse(text));
    std::ostringstream streamed;
    quarix::writeTypedJson(streamed, v.get());
    EXPECT_EQ(streamed.str(), typedJson(v.get()).dump());  // one compact line, as dump() writes
    quarix::Value again = valueFromJson(typedJson(v.get()));
    EXPECT_TRUE(quarix::testing::equalValues(v.get(), again.get()));
  }
}

TEST(JsonValues, BadTypedFormsAreRefusedWithAnIdentifier) {
  const char* bad[] = {
      R"({"class":"uint8","size":[2],"data":[1]})",
      R"({"class":"uint8","size":[1,1],"data":[256]})",
      R"({"class":"int8","size":[1,1],"data":[-129]})",
      R"({"class":"char","size":[1,2],"data":"abc"})",
      R"({"class":"java","size":[1,1]})",
      R"({"class":"double","size":[-1,1]})",
      R"({"class":"double","size":[4294967296,4294967296,4294967296]})",
      R"({"class":"object","size":[1,1],"data":[{}]})",
      R"({"class":"logical","size":[1,1],"data":[true],"imag":[false]})",
      R"({"class":"char","size":[1,1],"data":"a","imag":[1]})",
      R"({"class":"double","size":[],"data":[1]})",
      R"({"class":"Point","size":[1,1],"data":[1]})",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    try {
      valueFromJson(Json::parse(text));
      ADD_FAILURE() << "accepted";
    } catch (const quarix::HostError& failure) {
      EXPECT_EQ(failure.identifier(), "Quarix:qx:badValue");
    }
  }
}

TEST(JsonValues, WhatTheHostRefusesOrNestsTooDeeplyIsAFailureNotACrash) {
  try {
    valueFromJson(Json::parse(R"({"": 1})"));
    ADD_FAILURE() << "accepted";
  } catch (const quarix::HostError& failure) {
    EXPECT_EQ(failure.identifier(), "Quarix:array:badField");
  }
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  try {
    valueFromJson(Json::parse(deep));
    ADD_FAILURE() << "accepted";
  } catch (const quarix::HostError& failure) {
    EXPECT_EQ(failure.identifier(), "Quarix:qx:badValue");
  }
}

TEST(JsonValues, LongWriteStopsAtCtrlC) {
  quarix::Value large(vqCreateDoubleMatrix(1, 1'000'000, vqREAL));
  std::ostringstream out;
  quarix::setInterruptPending(true);
  try {
    quarix::writeTypedJson(out, large.get());
    ADD_FAILURE() << "wrote it all";
  } catch (const quarix::HostError& failure) {
    EXPECT_EQ(failure.identifier(), "Quarix:qx:interrupted");
  }
  quarix::setInterruptPending(false);
  EXPECT_LT(out.str().size(), 1'000'000u);
}

}  // namespace
