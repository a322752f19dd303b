#include <gtest/gtest.h>

#include <boost/numeric/conversion/cast.hpp>
#include <new>

#include "frame/frame.h"
#include "quarix/extension_errors.h"

namespace {

// The identifier that leaves fn, or "none".
template <class Fn>
std::string identifierLeaving(Fn&& fn) {
  try {
    fn();
  } catch (const fl::except::IUserException& e) {
    return e.GetIdentifier();
  } catch (...) {
    return "non-user exception";
  }
  return "none";
}

TEST(CountChecks, OutputsThenTooManyInputsThenTooFewInputs) {
  const frame::ArgumentBounds oneInOneOut{.maxOutputs = 1, .minInputs = 1, .maxInputs = 1};
  const frame::ArgumentBounds noInputMax{.maxOutputs = 3, .minInputs = 1};
  struct Case {
    int nlhs, nrhs;
    frame::ArgumentBounds bounds;
    std::string identifier;
  } cases[] = {
      {0, 1, oneInOneOut, "none"},
      {1, 1, oneInOneOut, "none"},
      {2, 0, oneInOneOut, quarix::host_errors::extension::tooManyOutputs.identifier},
      {2, 5, oneInOneOut, quarix::host_errors::extension::tooManyOutputs.identifier},
      {1, 2, oneInOneOut, quarix::host_errors::extension::tooManyInputs.identifier},
      {0, 0, oneInOneOut, quarix::host_errors::extension::notEnoughInputs.identifier},
      {3, 1000000, noInputMax, "none"},
      {4, 0, noInputMax, quarix::host_errors::extension::tooManyOutputs.identifier},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "nlhs " << c.nlhs << " nrhs " << c.nrhs);
    EXPECT_EQ(identifierLeaving([&] { frame::checkArgumentCounts(c.nlhs, c.nrhs, c.bounds); }),
              c.identifier);
  }
}

TEST(RaiseUserError, ThrowsTheMessageExceptionOfItsClass) {
  try {
    frame::raiseUserError(images::bayerfill::invalidSensorAlignment());
  } catch (const frame::MessageException<images::bayerfill::invalidSensorAlignment>& e) {
    EXPECT_EQ(e.GetIdentifier(), "images:bayerfill:invalidSensorAlignment");
    return;
  }
  FAIL();
}

TEST(Guard, UserExceptionsPassAndEverythingElseBecomesTheCatchAll) {
  using CatchAll = parallel::internal::ByteBufferConversionFailed;
  const std::string catchAll = "parallel:internal:ByteBufferConversionFailed";
  auto guardedRun = [](auto fn) { return [fn] { frame::guarded<CatchAll>(fn); }; };
  struct Case {
    const char* name;
    std::function<void()> work;
    std::string identifier;
  } cases[] = {
      {"message", [] { frame::raiseUserError(parallel::internal::ByteBufferTooLarge()); },
       "parallel:internal:ByteBufferTooLarge"},
      {"host error", [] { matrix::detail::error_minrhs(); },
       quarix::host_errors::extension::notEnoughInputs.identifier},
      {"bad_alloc", [] { throw std::bad_alloc(); }, catchAll},
      {"numeric cast", [] { (void)boost::numeric_cast<std::uint32_t>(-1); }, catchAll},
      {"internal",
       [] { throw fl::except::detail::AnonymousInternalException<std::runtime_error>("x"); },
       catchAll},
      {"int", [] { throw 7; }, catchAll},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(identifierLeaving(guardedRun(c.work)), c.identifier);
  }
  EXPECT_EQ(frame::guarded<CatchAll>([] { return 5; }), 5);
}

}  // namespace
