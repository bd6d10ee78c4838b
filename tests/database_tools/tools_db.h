#pragma once
// A seeded product database per test, on the engine of the test's parameter.
#include "database/product_db.h"

#include <gtest/gtest.h>
#include <memory>

namespace kvtest {

class ToolsDbTest : public FbTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(FbTest);
        path_ = freshProductDatabase(fb(), QStringLiteral("product"));
        p_ = std::make_unique<ProductDb>(fb(), path_);
        ASSERT_EQ(p_->open(), iboNone);
        p_->tr.commitIfActive();
    }
    // the attachment goes before the fixture drops the database
    void TearDown() override
    {
        p_.reset();
        FbTest::TearDown();
    }
    ProductDb &p() { return *p_; }
    QString path_;
    std::unique_ptr<ProductDb> p_;
};

} // namespace kvtest
