// Tests of the system-information bundle's life cycle (the Java side is
// covered by the JUnit tests of JNISysOSAPI).
#include "jni/JSysOSAPI.h"

#include <gtest/gtest.h>

namespace {

using _mirvo_vi::CVBundle;
using _mirvo_vi::CVString;
using mirvo_map::jni::JSysOSAPI;

// The bundle is static and so shared by all tests in the process. Dropping it both before and
// after each test keeps the results independent of the order in which they run.
class JSysOSAPITest : public ::testing::Test {
 protected:
  void SetUp() override { JSysOSAPI::unInit(); }
  void TearDown() override { JSysOSAPI::unInit(); }
};

TEST_F(JSysOSAPITest, NoBundleAtFirstAndAfterUnInit) {
  EXPECT_EQ(nullptr, JSysOSAPI::getBundle());
  // An empty bundle still counts as a bundle: after init with no entries, getBundle must return
  // non-null.
  CVBundle b;
  EXPECT_EQ(0, JSysOSAPI::init(b));
  EXPECT_NE(nullptr, JSysOSAPI::getBundle());
  JSysOSAPI::unInit();
  EXPECT_EQ(nullptr, JSysOSAPI::getBundle());
  // The static pointer is checked as well as the getter, so unInit must really reset it to null.
  EXPECT_EQ(nullptr, JSysOSAPI::mBundle);
  JSysOSAPI::unInit();  // twice is harmless
  EXPECT_EQ(nullptr, JSysOSAPI::getBundle());
}

TEST_F(JSysOSAPITest, InitKeepsACopy) {
  CVBundle b;
  b.SetString(CVString("cpu"), CVString("x86"));
  b.SetInt(CVString("dpi_x"), 320);
  JSysOSAPI::init(b);
  b.SetString(CVString("cpu"), CVString("arm"));  // the caller's bundle stays its own
  CVBundle* info = JSysOSAPI::getBundle();
  ASSERT_NE(nullptr, info);
  EXPECT_NE(&b, info);
  ASSERT_NE(nullptr, info->GetString(CVString("cpu")));
  EXPECT_EQ(0, info->GetString(CVString("cpu"))->Compare("x86"));
  EXPECT_EQ(320, info->GetInt(CVString("dpi_x")));
  EXPECT_EQ(2, info->GetSize());
}

TEST_F(JSysOSAPITest, InitAgainReplacesTheWholeBundle) {
  CVBundle first;
  first.SetString(CVString("cpu"), CVString("x86"));
  JSysOSAPI::init(first);
  CVBundle second;
  second.SetString(CVString("net"), CVString("wifi"));
  // The second init does not merge: "cpu" from the first bundle must be gone, not kept beside
  // "net".
  JSysOSAPI::init(second);
  CVBundle* info = JSysOSAPI::getBundle();
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(0, info->ContainsKey(CVString("cpu")));
  EXPECT_NE(0, info->ContainsKey(CVString("net")));
}

TEST_F(JSysOSAPITest, InitWithThePresentBundleItself) {
  CVBundle b;
  b.SetString(CVString("cpu"), CVString("x86"));
  JSysOSAPI::init(b);
  // The argument aliases the stored bundle. If init released the old bundle before copying the
  // argument, it would read freed memory, so the copy has to come first.
  JSysOSAPI::init(*JSysOSAPI::getBundle());
  CVBundle* info = JSysOSAPI::getBundle();
  ASSERT_NE(nullptr, info);
  ASSERT_NE(nullptr, info->GetString(CVString("cpu")));
  EXPECT_EQ(0, info->GetString(CVString("cpu"))->Compare("x86"));
}

TEST_F(JSysOSAPITest, SetValueReplacesOrAdds) {
  CVBundle b;
  b.SetString(CVString("net"), CVString("4g"));
  JSysOSAPI::init(b);
  // "net" exists and is overwritten, while "token" is new and is added. That is why the size below
  // is 2 and not 3.
  EXPECT_EQ(0, JSysOSAPI::setValue(CVString("net"), CVString("wifi")));
  EXPECT_EQ(0, JSysOSAPI::setValue(CVString("token"), CVString("abc")));
  CVBundle* info = JSysOSAPI::getBundle();
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(0, info->GetString(CVString("net"))->Compare("wifi"));
  EXPECT_EQ(0, info->GetString(CVString("token"))->Compare("abc"));
  EXPECT_EQ(2, info->GetSize());
}

TEST_F(JSysOSAPITest, SetValueWithoutBundleDoesNothing) {
  // The result is 0 here too, the same as for a stored value, so the return value does not tell a
  // caller whether a bundle was there.
  EXPECT_EQ(0, JSysOSAPI::setValue(CVString("net"), CVString("wifi")));
  EXPECT_EQ(nullptr, JSysOSAPI::getBundle());
}

// The bundle belongs to the class, not to an instance: a temporary object going out of scope must
// leave the same pointer in place.
TEST_F(JSysOSAPITest, ConstructorAndDestructorTouchNothing) {
  CVBundle b;
  JSysOSAPI::init(b);
  CVBundle* before = JSysOSAPI::getBundle();
  { JSysOSAPI api; }
  EXPECT_EQ(before, JSysOSAPI::getBundle());
}

}  // namespace
