#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <vector>

#include "quarix/array.h"
#include "quarix/host_error.h"
#include "quarix/value.h"
#include "quarix/visit_numeric.h"

namespace {

using quarix::Value;

TEST(Array, NumericArraysOfEveryClassAreZeroedAndAligned) {
  const vqClassID classes[] = {vqDOUBLE_CLASS, vqSINGLE_CLASS, vqINT8_CLASS,   vqUINT8_CLASS,
                               vqINT16_CLASS,  vqUINT16_CLASS, vqINT32_CLASS,  vqUINT32_CLASS,
                               vqINT64_CLASS,  vqUINT64_CLASS, vqLOGICAL_CLASS};
  const size_t dims[] = {2, 3, 4};
  for (vqClassID id : classes) {
    SCOPED_TRACE(id);
    for (vqComplexity complexity : {vqREAL, vqCOMPLEX}) {
      Value a(vqCreateNumericArray(3, dims, id, complexity));
      if (id == vqLOGICAL_CLASS && complexity == vqCOMPLEX) {
        EXPECT_FALSE(a);
        continue;
      }
      ASSERT_TRUE(a);
      EXPECT_EQ(a->classId, id);
      EXPECT_EQ(vqGetNumberOfElements(a.get()), 24u);
      EXPECT_EQ(vqGetN(a.get()), 12u);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(a->data) % 64, 0u);
      EXPECT_EQ(vqIsComplex(a.get()), complexity == vqCOMPLEX);
      const auto* bytes = static_cast<const unsigned char*>(a->data);
      EXPECT_TRUE(std::all_of(bytes, bytes + 24 * vqGetElementSize(a.get()),
                              [](auto b) { return b == 0; }));
    }
  }
}

// Freed data blocks are reused, small and large alike; whatever a value left in its block, a value
// created zeroed reads as zeroes, while one created to be overwritten is handed out as it is.
TEST(Array, ReusedBlocksReadAsZeroesWhereZeroesWerePromised) {
  for (const size_t elements : {size_t{1000}, size_t{3} << 20, size_t{40} << 20}) {
    SCOPED_TRACE(elements);
    for (int round = 0; round < 3; ++round) {
      Value dirty(vqCreateUninitNumericMatrix(elements, 1, vqUINT8_CLASS, vqCOMPLEX));
      ASSERT_TRUE(dirty);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(dirty->data) % 64, 0u);
      EXPECT_EQ(vqGetNumberOfElements(dirty.get()), elements);
      std::memset(dirty->data, 0xab, elements);
      std::memset(vqGetImagData(dirty.get()), 0xcd, elements);
      dirty.reset();

      const Value clean(vqCreateNumericMatrix(elements, 1, vqUINT8_CLASS, vqCOMPLEX));
      ASSERT_TRUE(clean);
      for (const void* plane : {vqGetData(clean.get()), vqGetImagData(clean.get())}) {
        const auto* bytes = static_cast<const unsigned char*>(plane);
        EXPECT_TRUE(std::all_of(bytes, bytes + elements, [](auto b) { return b == 0; }));
      }
    }
  }
  EXPECT_FALSE(vqCreateUninitNumericMatrix(2, 2, vqCELL_CLASS, vqREAL));
  EXPECT_FALSE(vqCreateUninitNumericMatrix(2, 2, vqLOGICAL_CLASS, vqCOMPLEX));
}

// Small values are made from the shells of destroyed ones. Whatever class, shape and data a
// destroyed value had, the next value taken in its place has only its own: its class, shape and
// count, zeroes (or, created to be overwritten, room for its elements), and no imaginary part.
TEST(Array, SmallValuesMadeFromDestroyedOnesShowNothingOfThem) {
  struct Case {
    const char* what;
    std::function<vqArray*()> create;
    vqClassID classId;
    size_t m, n;
    bool zeroed;
  };
  const size_t dims3[] = {2, 2, 2};
  const Case cases[] = {
      {"double matrix", [] { return vqCreateDoubleMatrix(2, 1, vqREAL); }, vqDOUBLE_CLASS, 2, 1,
       true},
      {"double scalar", [] { return vqCreateDoubleScalar(0); }, vqDOUBLE_CLASS, 1, 1, true},
      {"eight doubles", [] { return vqCreateDoubleMatrix(1, 8, vqREAL); }, vqDOUBLE_CLASS, 1, 8,
       true},
      {"int8 row", [] { return vqCreateNumericMatrix(1, 3, vqINT8_CLASS, vqREAL); }, vqINT8_CLASS,
       1, 3, true},
      {"logical", [] { return vqCreateLogicalMatrix(4, 1); }, vqLOGICAL_CLASS, 4, 1, true},
      {"text", [] { return vqCreateString("ab"); }, vqCHAR_CLASS, 1, 2, false},
      {"empty", [] { return vqCreateDoubleMatrix(0, 3, vqREAL); }, vqDOUBLE_CLASS, 0, 3, true},
      {"three dimensions", [&] { return vqCreateNumericArray(3, dims3, vqUINT8_CLASS, vqREAL); },
       vqUINT8_CLASS, 2, 4, true},
      {"to be overwritten", [] { return vqCreateUninitNumericMatrix(2, 2, vqINT16_CLASS, vqREAL); },
       vqINT16_CLASS, 2, 2, false},
  };
  for (const Case& before : cases) {
    for (const Case& after : cases) {
      SCOPED_TRACE(std::string(before.what) + " then " + after.what);
      vqArray* old = before.create();
      ASSERT_TRUE(old);
      std::memset(old->data, 0xab, vqGetNumberOfElements(old) * vqGetElementSize(old));
      vqDestroyArray(old);
      const Value fresh(after.create());
      ASSERT_TRUE(fresh);
      EXPECT_EQ(fresh->classId, after.classId);
      EXPECT_EQ(vqGetM(fresh.get()), after.m);
      EXPECT_EQ(vqGetN(fresh.get()), after.n);
      EXPECT_EQ(vqGetNumberOfElements(fresh.get()), after.m * after.n);
      EXPECT_FALSE(vqIsComplex(fresh.get()));
      EXPECT_EQ(reinterpret_cast<uintptr_t>(fresh->data) % 64, 0u);
      if (!after.zeroed) continue;
      const auto* bytes = static_cast<const unsigned char*>(fresh->data);
      EXPECT_TRUE(std::all_of(bytes, bytes + after.m * after.n * vqGetElementSize(fresh.get()),
                              [](auto b) { return b == 0; }));
    }
  }
}

// Reuse hands out only destroyed values, never one still alive, and a shell comes back once.
TEST(Array, OnlyDestroyedSmallValuesAreMadeAgain) {
  std::vector<Value> alive;
  std::vector<const vqArray*> destroyed;
  for (int i = 0; i < 100; ++i) {
    alive.emplace_back(vqCreateDoubleScalar(i));
    vqArray* gone = vqCreateDoubleMatrix(2, 1, vqREAL);
    destroyed.push_back(gone);
    vqDestroyArray(gone);
  }
  for (int i = 0; i < 100; ++i) EXPECT_EQ(vqGetScalar(alive[i].get()), i);
  std::vector<Value> again;
  bool reused = false;
  for (int i = 0; i < 100; ++i) {
    again.emplace_back(vqCreateDoubleMatrix(1, 1, vqREAL));
    for (const Value& value : alive) EXPECT_NE(value.get(), again.back().get());
    reused = reused ||
             std::find(destroyed.begin(), destroyed.end(), again.back().get()) != destroyed.end();
  }
  EXPECT_TRUE(reused);
  std::vector<const vqArray*> addresses;
  for (const Value& value : again) addresses.push_back(value.get());
  std::sort(addresses.begin(), addresses.end());
  EXPECT_EQ(std::adjacent_find(addresses.begin(), addresses.end()), addresses.end());
}

// A thread frees the values it kept when it ends (the sanitizer build's leak check sees the rest).
TEST(Array, AThreadFreesTheSmallValuesItKept) {
  std::thread([] {
    for (int i = 0; i < 1000; ++i) vqDestroyArray(vqCreateDoubleScalar(i));
  }).join();
}

TEST(Array, ShapesKeepTwoDimensionsAndDropTrailingSingletons) {
  const size_t one[] = {5};
  const size_t trailing[] = {2, 3, 1, 1};
  Value column(vqCreateNumericArray(1, one, vqDOUBLE_CLASS, vqREAL));
  Value matrix(vqCreateNumericArray(4, trailing, vqDOUBLE_CLASS, vqREAL));
  Value empty(vqCreateNumericArray(0, nullptr, vqDOUBLE_CLASS, vqREAL));
  EXPECT_EQ(vqGetNumberOfDimensions(column.get()), 2u);
  EXPECT_EQ(column->get_dimensions()[0], 5u);
  EXPECT_EQ(column->get_dimensions()[1], 1u);
  EXPECT_EQ(vqGetNumberOfDimensions(matrix.get()), 2u);
  EXPECT_TRUE(vqIsEmpty(empty.get()));
  EXPECT_NE(empty->data, nullptr);  // never null, so a zero-length copy from it is fine
}

TEST(Array, ByteLimitAndOverflowMakeCreateCallsReturnNull) {
  quarix::setArrayByteLimit(800);
  Value fits(vqCreateDoubleMatrix(10, 10, vqREAL));
  Value tooBig(vqCreateDoubleMatrix(10, 11, vqREAL));
  Value complexTooBig(vqCreateDoubleMatrix(10, 6, vqCOMPLEX));
  Value block(static_cast<vqArray*>(nullptr));
  void* memory = vqMalloc(801);
  quarix::setArrayByteLimit(quarix::kUnlimitedArrayBytes);
  EXPECT_TRUE(fits);
  EXPECT_FALSE(tooBig);
  EXPECT_FALSE(complexTooBig);
  EXPECT_EQ(memory, nullptr);
  const size_t huge[] = {size_t{1} << 40, size_t{1} << 40};
  EXPECT_EQ(vqCreateNumericArray(2, huge, vqUINT8_CLASS, vqREAL), nullptr);
  EXPECT_EQ(vqCalloc(size_t{1} << 40, size_t{1} << 40), nullptr);
}

TEST(Array, TextRoundTripsThroughUtf16) {
  const char* texts[] = {"", "path/to/file", "\xc3\xa9t\xc3\xa9", "\xf0\x9f\x8e\xb5 music"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    Value s(vqCreateString(text));
    ASSERT_TRUE(s);
    EXPECT_EQ(vqGetM(s.get()), 1u);
    char* back = vqArrayToString(s.get());
    EXPECT_STREQ(back, text);
    vqFree(back);
    EXPECT_EQ(fl::i18n::to_string(matrix::get_ustring(s.get())), text);
  }
  Value smile(vqCreateString("\xf0\x9f\x98\x80"));
  EXPECT_EQ(vqGetNumberOfElements(smile.get()), 2u);  // a surrogate pair
  const vqChar* chars = nullptr;
  EXPECT_EQ(matrix::detail::get_vqchar_ptr_and_len(smile.get(), chars), 2u);
  EXPECT_EQ(chars[0], 0xD83D);
  Value number(vqCreateDoubleScalar(1));
  EXPECT_EQ(vqArrayToString(number.get()), nullptr);
  EXPECT_EQ(matrix::detail::get_vqchar_ptr_and_len(number.get(), chars), 0u);
  EXPECT_EQ(chars, nullptr);
  EXPECT_THROW(matrix::get_ustring(number.get()), quarix::HostError);
}

TEST(Array, GetStringCutsToTheBufferWithoutSplittingACharacter) {
  Value s(vqCreateString("ab\xc3\xa9"));
  char buffer[8];
  EXPECT_EQ(vqGetString(s.get(), buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "ab\xc3\xa9");
  EXPECT_EQ(vqGetString(s.get(), buffer, 4), 1);
  EXPECT_STREQ(buffer, "ab");
  Value number(vqCreateDoubleScalar(1));
  EXPECT_EQ(vqGetString(number.get(), buffer, sizeof buffer), 1);
}

TEST(Array, StructuresOwnTheirFieldsAndReplaceOldValues) {
  const char* names[] = {"a", "b"};
  Value s(vqCreateStructMatrix(1, 2, 2, names));
  vqSetField(s.get(), size_t{1}, "b", vqCreateDoubleScalar(2));
  vqSetField(s.get(), size_t{1}, "b", vqCreateDoubleScalar(3));  // the old value is destroyed
  vqSetField(s.get(), 0, "c", vqCreateString("new"));            // an absent field is added
  EXPECT_EQ(vqGetNumberOfFields(s.get()), 3);
  EXPECT_STREQ(vqGetFieldNameByNumber(s.get(), 2), "c");
  EXPECT_EQ(vqGetScalar(vqGetField(s.get(), size_t{1}, "b")), 3.0);
  EXPECT_EQ(vqGetField(s.get(), 0, "b"), nullptr);
  EXPECT_EQ(vqGetField(s.get(), 0, "missing"), nullptr);
  EXPECT_EQ(vqGetField(s.get(), 5, "a"), nullptr);
  EXPECT_THROW(vqSetField(s.get(), size_t{9}, "a", nullptr), quarix::HostError);
}

TEST(Array, DuplicateIsDeepAndIndependent) {
  Value cell(vqCreateCellMatrix(1, 2));
  const char* field[] = {"x"};
  const size_t one[] = {1, 1};
  vqArray* object = vqCreateObjectArray("Point", 2, one, 1, field);
  vqSetField(object, size_t{0}, "x", vqCreateDoubleScalar(4));
  vqSetCell(cell.get(), 0, object);
  Value complex(vqCreateDoubleMatrix(1, 1, vqCOMPLEX));
  static_cast<double*>(vqGetImagData(complex.get()))[0] = -1;
  vqSetCell(cell.get(), 1, complex.release());

  Value copy(vqDuplicateArray(cell.get()));
  vqArray* copiedObject = vqGetCell(copy.get(), 0);
  ASSERT_NE(copiedObject, object);
  EXPECT_EQ(copiedObject->classId, vqOBJECT_CLASS);
  EXPECT_STREQ(vqGetClassName(copiedObject), "Point");
  EXPECT_EQ(vqGetScalar(vqGetField(copiedObject, size_t{0}, "x")), 4.0);
  vqSetField(object, size_t{0}, "x", vqCreateDoubleScalar(5));
  EXPECT_EQ(vqGetScalar(vqGetField(copiedObject, size_t{0}, "x")), 4.0);
  EXPECT_EQ(static_cast<double*>(vqGetImagData(vqGetCell(copy.get(), 1)))[0], -1.0);
}

TEST(Array, LentValuesViewTheLendersDataAndNeverFreeIt) {
  // Small on purpose: a small value of its own would be kept for reuse when destroyed.
  std::vector<double> lender = {1, 2, 3, 4, 5, 6};
  const size_t dims[] = {2, 3};
  vqArray* lent = vqCreateLentNumericArray(2, dims, vqDOUBLE_CLASS, lender.data());
  ASSERT_NE(lent, nullptr);
  EXPECT_EQ(vqGetPr(lent), lender.data());
  EXPECT_EQ(vqGetM(lent), 2u);
  EXPECT_EQ(vqGetN(lent), 3u);
  Value copy(vqDuplicateArray(lent));
  ASSERT_TRUE(copy);
  EXPECT_NE(vqGetPr(copy.get()), lender.data());
  EXPECT_TRUE(std::equal(lender.begin(), lender.end(), vqGetPr(copy.get())));
  vqDestroyArray(lent);
  // The next small value made is not built on the lender's memory.
  Value next(vqCreateDoubleMatrix(2, 3, vqREAL));
  EXPECT_NE(vqGetPr(next.get()), lender.data());
  EXPECT_EQ(lender[5], 6);

  const size_t empty[] = {0, 3};
  const size_t overflowing[] = {size_t(1) << 62, 8};
  struct Case {
    const char* what;
    const size_t* dims;
    vqClassID classId;
    void* data;
  };
  for (const Case& bad : {Case{"empty", empty, vqDOUBLE_CLASS, lender.data()},
                          Case{"overflow", overflowing, vqDOUBLE_CLASS, lender.data()},
                          Case{"cell", dims, vqCELL_CLASS, lender.data()},
                          Case{"no data", dims, vqDOUBLE_CLASS, nullptr}}) {
    SCOPED_TRACE(bad.what);
    EXPECT_EQ(vqCreateLentNumericArray(2, bad.dims, bad.classId, bad.data), nullptr);
  }
}

TEST(Array, AValuePlacedTwiceIsCopiedNotOwnedTwice) {
  Value cell(vqCreateCellMatrix(1, 2));
  vqArray* element = vqCreateDoubleScalar(1);
  vqSetCell(cell.get(), 0, element);
  vqSetCell(cell.get(), 1, element);
  EXPECT_NE(vqGetCell(cell.get(), 1), element);
  vqDestroyArray(element);  // an element belongs to its container: ignored
  EXPECT_EQ(vqGetScalar(vqGetCell(cell.get(), 0)), 1.0);
}

TEST(Array, ScalarsReadAsDouble) {
  Value logical(vqCreateLogicalScalar(true));
  EXPECT_TRUE(vqIsLogicalScalarTrue(logical.get()));
  EXPECT_EQ(vqGetScalar(logical.get()), 1.0);
  Value small(vqCreateNumericMatrix(1, 1, vqINT16_CLASS, vqREAL));
  *static_cast<int16_t*>(small->data) = -7;
  EXPECT_EQ(vqGetScalar(small.get()), -7.0);
  Value empty(vqCreateDoubleMatrix(0, 0, vqREAL));
  EXPECT_EQ(vqGetScalar(empty.get()), 0.0);
  EXPECT_FALSE(vqIsLogicalScalarTrue(small.get()));
}

TEST(Array, VisitNumericGivesEachClassItsElementType) {
  struct Case {
    vqClassID id;
    size_t size;
    bool isSigned;
    bool isFloating;
  } cases[] = {
      {vqDOUBLE_CLASS, 8, true, true},    {vqSINGLE_CLASS, 4, true, true},
      {vqINT8_CLASS, 1, true, false},     {vqUINT8_CLASS, 1, false, false},
      {vqINT16_CLASS, 2, true, false},    {vqUINT16_CLASS, 2, false, false},
      {vqINT32_CLASS, 4, true, false},    {vqUINT32_CLASS, 4, false, false},
      {vqINT64_CLASS, 8, true, false},    {vqUINT64_CLASS, 8, false, false},
      {vqLOGICAL_CLASS, 1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto traits = quarix::visitNumeric(c.id, [](auto type) {
      using T = typename decltype(type)::type;
      return std::tuple(sizeof(T), std::is_signed_v<T>, std::is_floating_point_v<T>);
    });
    EXPECT_EQ(traits, std::tuple(c.size, c.isSigned, c.isFloating));
    Value value(vqCreateNumericMatrix(1, 1, c.id, vqREAL));
    ASSERT_TRUE(value);
    EXPECT_EQ(vqGetElementSize(value.get()), c.size);
  }
  // Other classes never reach the code and give a value-initialised result.
  for (vqClassID id : {vqCHAR_CLASS, vqCELL_CLASS, vqSTRUCT_CLASS, vqJAVA_CLASS, vqUNKNOWN_CLASS}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(quarix::visitNumeric(id, [](auto) { return 7; }), 0);
  }
}

struct FakeJava {
  static inline int live = 0;
  static void* duplicate(void* reference) {
    ++live;
    return reference;
  }
  static void release(void*) { --live; }
};
const vqJavaReferenceOps fakeOps{&FakeJava::duplicate, &FakeJava::release};

TEST(Array, JavaValuesOwnTheirReference) {
  int object = 0;
  ++FakeJava::live;
  {
    Value java(vqCreateJavaValue(&object, &fakeOps));
    EXPECT_EQ(java->classId, vqJAVA_CLASS);
    EXPECT_EQ(vqGetJavaReference(java.get()), &object);
    Value copy = java.clone();
    EXPECT_EQ(FakeJava::live, 2);
  }
  EXPECT_EQ(FakeJava::live, 0);
}

}  // namespace
