// The block-support checkers and data-type questions, on a block record of their own.
#include "quarix/sim/block_support.h"

#include <gtest/gtest.h>

#include <cmath>

#include "adaptor_block.h"
#include "quarix/testing.h"
#include "resource_core/messages.h"

namespace {

using quarix::Value;
using quarix::testing::scalar;
using quarix::testing::text;

class BlockSupportTest : public ::testing::Test {
 protected:
  BlockSupportTest() {
    block_.name = "blk";
    block_.run = &run_;
  }
  // The block with one dialog parameter.
  sysobj::SysObjAdaptorBlock* with(Value value) {
    parameter_ = std::move(value);
    block_.parameters = {parameter_.get()};
    block_.error.reset();
    return &block_;
  }
  // A block whose input port 0 has the type.
  sysobj::SysObjAdaptorBlock* input(int dataType) {
    block_.inputs.resize(1);
    block_.inputs[0].dataType = dataType;
    return &block_;
  }
  int fixedPoint(bool isSigned, int word, int fraction, bool scaled) {
    return *run_.dataTypes.registerFixedPoint({isSigned, word, fraction, scaled});
  }

  quarix::sim::detail::RunContext run_;
  sysobj::SysObjAdaptorBlock block_;
  Value parameter_;
};

Value complexScalar() {
  Value value(vqCreateDoubleMatrix(1, 1, vqCOMPLEX));
  vqGetPr(value.get())[0] = 1;
  return value;
}

TEST_F(BlockSupportTest, CheckersAcceptWhatTheirNamesPromiseAndReportTheRest) {
  using Checker = BlockSupport::dspParamCheckerID;
  struct Case {
    const char* what;
    Value (*value)();
    int check;  // 0 popup 1..2, 1 checkbox, 2 kind 5 lower 1, 3 kind 9 0..100, 4 integral
    bool valid;
  } cases[] = {
      {"popup 1", [] { return scalar(1); }, 0, true},
      {"popup 2", [] { return scalar(2); }, 0, true},
      {"popup 0", [] { return scalar(0); }, 0, false},
      {"popup 1.5", [] { return scalar(1.5); }, 0, false},
      {"popup text", [] { return text("1"); }, 0, false},
      {"popup vector",
       [] {
         return quarix::testing::doubleMatrix({{1, 2}});
       },
       0, false},
      {"popup complex", complexScalar, 0, false},
      {"checkbox true", [] { return Value(vqCreateLogicalScalar(true)); }, 1, true},
      {"checkbox 0", [] { return scalar(0); }, 1, true},
      {"checkbox 2", [] { return scalar(2); }, 1, false},
      {"checkbox empty", [] { return Value(vqCreateDoubleMatrix(0, 0, vqREAL)); }, 1, false},
      {"at least 1: 1", [] { return scalar(1); }, 2, true},
      {"at least 1: Inf", [] { return scalar(HUGE_VAL); }, 2, true},
      {"at least 1: 0.5", [] { return scalar(0.5); }, 2, false},
      {"at least 1: NaN", [] { return scalar(NAN); }, 2, false},
      {"at least 1: text", [] { return text("5"); }, 2, false},
      {"within 0..100: 0", [] { return scalar(0); }, 3, true},
      {"within 0..100: 100", [] { return scalar(100); }, 3, true},
      {"within 0..100: 100.5", [] { return scalar(100.5); }, 3, false},
      {"within 0..100: -1", [] { return scalar(-1); }, 3, false},
      {"integral 3", [] { return scalar(3); }, 4, true},
      {"integral 3.5", [] { return scalar(3.5); }, 4, false},
      {"integral Inf", [] { return scalar(HUGE_VAL); }, 4, false},
  };
  const char* identifiers[] = {
      "Quarix:sim:invalidPopup", "Quarix:sim:invalidCheckbox", "Quarix:sim:invalidParameterValue",
      "Quarix:sim:invalidParameterValue", "Quarix:sim:invalidParameterValue"};
  const dspshared::systemmessagefragment::mapBlkVideoQuality fragment;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* S = with(c.value());
    Checker checker(0);
    if (c.check == 2) {
      checker.kind = Checker::AtLeastLower;
      checker.lowerLimit = 1;
    } else if (c.check == 3) {
      checker.kind = Checker::WithinLimits;
      checker.upperLimit = 100;
    } else if (c.check == 4) {
      checker.setValueClassCheck(Checker::Integral);
    }
    const bool valid = c.check == 0   ? BlockSupport::dspIsPopupParamValid(S, 0, 1, 2)
                       : c.check == 1 ? BlockSupport::dspIsCheckboxParamValid(S, 0)
                                      : checker.check(S, 0, fragment, 0, 0);
    EXPECT_EQ(valid, c.valid);
    EXPECT_EQ(sysobj::ssGetErrorStatus(S) != nullptr, !c.valid);
    if (c.valid) continue;
    EXPECT_EQ(block_.error->identifier, identifiers[c.check]);
    EXPECT_NE(block_.error->text.find("Parameter 1 of block 'blk'"), std::string::npos);
    if (c.check >= 2) {
      EXPECT_NE(block_.error->text.find("Video quality"), std::string::npos);
    }
  }
}

TEST_F(BlockSupportTest, DspErrorKeepsTheFirstMessageWithItsCatalogueText) {
  auto* S = with(scalar(1));
  BlockSupport::dspError(S, dspshared::system::invalidParameter(std::int64_t{4}));
  BlockSupport::dspError(S, dspshared::system::fileNameEmpty());
  EXPECT_EQ(block_.error->identifier, "dspshared:system:invalidParameter");
  EXPECT_EQ(block_.error->text,
            fl::i18n::to_string(dspshared::system::invalidParameter(std::int64_t{4}).text()));
  EXPECT_STREQ(sysobj::ssGetErrorStatus(S), block_.error->text.c_str());
}

TEST_F(BlockSupportTest, DspParamReadsElementsAsDoubles) {
  auto* S = with(quarix::testing::doubleMatrix({{2.5, -1}}));
  const dspshared::systemmessagefragment::mapBlkDesiredSampleTime fragment;
  BlockSupport::dspParam parameter(S, 0, 0, fragment);
  EXPECT_FALSE(parameter.isEmpty());
  EXPECT_EQ(parameter.getRealValueAsDouble(1), -1);
  EXPECT_EQ(parameter.getRealValueAsDouble(5), 0);
  EXPECT_TRUE(BlockSupport::dspParam(S, 0, 3, fragment).isEmpty());  // no such parameter
}

TEST_F(BlockSupportTest, FixedPointQueriesAnswerAsTheTableSays) {
  const int sfix16En15 = fixedPoint(true, 16, 15, false);
  const int flts16En15 = fixedPoint(true, 16, 15, true);
  const int ufix8 = fixedPoint(false, 8, 0, false);
  const int fltu8 = fixedPoint(false, 8, 0, true);
  EXPECT_GE(sfix16En15, sysobj::FIRST_REGISTERED_TYPE);
  EXPECT_EQ(fixedPoint(true, 16, 15, false), sfix16En15);  // registered once
  struct Case {
    const char* what;
    int dataType;
    bool fixpt, notScaled, scaled, isSigned;
    int word, fraction, nonOverride;
  } cases[] = {
      {"double", sysobj::SS_DOUBLE, false, false, false, true, 64, 0, sysobj::SS_DOUBLE},
      {"uint8", sysobj::SS_UINT8, false, false, false, false, 8, 0, sysobj::SS_UINT8},
      {"int32", sysobj::SS_INT32, false, false, false, true, 32, 0, sysobj::SS_INT32},
      {"boolean", sysobj::SS_BOOLEAN, false, false, false, false, 1, 0, sysobj::SS_BOOLEAN},
      {"sfix16_En15", sfix16En15, true, true, false, true, 16, 15, sfix16En15},
      {"flts16_En15", flts16En15, true, false, true, true, 16, 15, sfix16En15},
      {"ufix8", ufix8, true, true, false, false, 8, 0, sysobj::SS_UINT8},
      {"fltu8", fltu8, true, false, true, false, 8, 0, sysobj::SS_UINT8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* S = input(c.dataType);
    EXPECT_EQ(BlockSupport::isInputPortFixpt(S, 0), c.fixpt);
    EXPECT_EQ(BlockSupport::isInputPortFixptNotScaledDouble(S, 0), c.notScaled);
    EXPECT_EQ(BlockSupport::isInputPortScaledDouble(S, 0), c.scaled);
    EXPECT_EQ(BlockSupport::isDataTypeScaledDouble(S, c.dataType), c.scaled);
    EXPECT_EQ(BlockSupport::isInputPortSigned(S, 0), c.isSigned);
    EXPECT_EQ(BlockSupport::dspGetDataTypeFxpIsSigned(S, c.dataType), c.isSigned);
    EXPECT_EQ(BlockSupport::dspGetInputPortWordLength(S, 0), c.word);
    EXPECT_EQ(BlockSupport::dspGetDataTypeFxpWordLength(S, c.dataType), c.word);
    EXPECT_EQ(BlockSupport::dspGetInputPortFracLength(S, 0), c.fraction);
    EXPECT_EQ(BlockSupport::dspGetNonOverrideDTypeIdForScaledDoubleInputPort(S, 0), c.nonOverride);
  }
  auto* S = &block_;
  EXPECT_EQ(BlockSupport::dspGetScaledDoubleDTypeIdFromNonOverrideDTypeId(S, sfix16En15),
            flts16En15);
  EXPECT_EQ(BlockSupport::dspGetScaledDoubleDTypeIdFromNonOverrideDTypeId(S, sysobj::SS_UINT8),
            fltu8);
  EXPECT_EQ(BlockSupport::dspGetScaledDoubleDTypeIdFromNonOverrideDTypeId(S, sysobj::SS_SINGLE),
            sysobj::SS_SINGLE);
}

TEST_F(BlockSupportTest, SupportMasksJudgeTypesByTheirBits) {
  const int sfix16En15 = fixedPoint(true, 16, 15, false);
  const int flts16En15 = fixedPoint(true, 16, 15, true);
  const int sfix8 = fixedPoint(true, 8, 0, false);  // the same as int8
  struct Case {
    int dataType;
    std::uint32_t mask;
    bool supported;
  } cases[] = {
      {sysobj::SS_DOUBLE, 0x605B, true},
      {sysobj::SS_INT8, 0x605B, false},
      {sysobj::SS_INT8, 0x625F, true},
      {sysobj::SS_UINT16, 0x625F, false},
      {sysobj::SS_BOOLEAN, 0x61FF, true},
      {sysobj::SS_BOOLEAN, 0x605B, false},
      {sfix16En15, 0x625F, true},
      {sfix16En15, 0x01FF, false},
      {flts16En15, 0x625F, true},
      {flts16En15, 0x2000, false},
      {sfix8, 0x605B, false},
      {sfix8, 0x0004, true},
      {99, 0xFFFF, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(run_.dataTypes.name(c.dataType) + " mask " + std::to_string(c.mask));
    block_.error.reset();
    EXPECT_EQ(BlockSupport::dspIsDataTypeSupported(&block_, c.dataType, 0, 0, nullptr, c.mask, 0),
              c.supported);
    if (!c.supported) {
      EXPECT_EQ(block_.error->identifier, "Quarix:sim:dataTypeNotSupported");
    }
  }
}

TEST_F(BlockSupportTest, RunTimeParametersAreConvertedCopies) {
  auto* S = &block_;
  block_.phase = quarix::sim::detail::Phase::WorkWidths;
  ASSERT_TRUE(sysobj::ssSetNumRunTimeParams(S, 2));
  const double values[] = {1.4, -70000, 1e10};
  const int count = 3;
  ASSERT_TRUE(sysobj::ConvertDTypeAndCreateRTP(S, values, 1, &count, sysobj::SS_DOUBLE, 0, 1,
                                               "NUMBERS", sysobj::SS_INT16, 0, 0, 0, nullptr));
  const auto* converted = static_cast<const std::int16_t*>(sysobj::GetRTPDataPtr(S, 1));
  EXPECT_EQ(converted[0], 1);
  EXPECT_EQ(converted[1], -32768);
  EXPECT_EQ(converted[2], 32767);
  EXPECT_EQ(sysobj::GetRTPDataPtr(S, 2), nullptr);
  EXPECT_FALSE(sysobj::ConvertDTypeAndCreateRTP(S, values, 1, &count, sysobj::SS_DOUBLE, 0, 2,
                                                "BEYOND", sysobj::SS_DOUBLE, 0, 0, 0, nullptr));
  EXPECT_EQ(block_.error->identifier, "Quarix:sim:badBlockCall");
}

TEST_F(BlockSupportTest, CallsNamingMissingPortsRecordAnErrorAndReturnNothing) {
  auto* S = &block_;
  EXPECT_EQ(sysobj::ssGetInputPortSignal(S, 0), nullptr);
  EXPECT_FALSE(sysobj::ssSetOutputPortDataType(S, 2, sysobj::SS_DOUBLE));
  EXPECT_EQ(sysobj::ssGetDWork(S, 0), nullptr);
  ASSERT_TRUE(block_.error);
  EXPECT_EQ(block_.error->identifier, "Quarix:sim:badBlockCall");
  EXPECT_NE(block_.error->text.find("ssGetInputPortSignal"), std::string::npos);
  EXPECT_EQ(sysobj::ssGetInputPortSignal(nullptr, 0), nullptr);
}

}  // namespace
