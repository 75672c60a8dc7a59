#pragma once

#include <QString>
#include <QStringList>

namespace owedlines {

// While one lives, the text of each instrument's box that a payment of owed
// lines logs instead of showing is kept here too, as "title: text", once
// each: the caller that answers for the payment (a client's load) says it
// as a plain call says the instrument's own error.
class BoxesOfPayment {
public:
    BoxesOfPayment();
    ~BoxesOfPayment();
    BoxesOfPayment(const BoxesOfPayment&) = delete;
    BoxesOfPayment& operator=(const BoxesOfPayment&) = delete;

    QStringList Texts() const { return texts_; }

    // Keeps the text of a box a payment logged in the innermost one, if one
    // lives.
    static void Keep(const QString& title, const QString& prompt);

private:
    BoxesOfPayment* outer_;
    QStringList texts_;
};

} // namespace owedlines
