#pragma once

#include <QPointer>

namespace trelix32 {

// One of the library's forms as a module uses it: loaded (hidden) on first
// use, unloaded on demand. Unloading deletes it at once, so no window
// outlives its use even when no event loop runs afterwards; a form closed
// and deleted elsewhere reads as not loaded.
template <class Form>
class LoadedForm {
public:
    Form& Get()
    {
        if (!form_)
            form_ = new Form();
        return *form_;
    }
    Form* Existing() const { return form_.data(); }
    void Unload() { delete form_.data(); }

private:
    QPointer<Form> form_;
};

} // namespace trelix32
