#pragma once
// A menu item that opens a submenu, as screen readers see it: Qt's own item
// says nothing of the submenu over AT-SPI (there is no role for it), so this
// one adds the description "子菜单". Otherwise it reads as Qt's item does.
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QAction>
#include <QMenu>
#include <QPointer>

namespace tivaro {

class SubmenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // action: one that opens a submenu, shown in owner.
    SubmenuItemAccessible(QAction* action, QMenu* owner) : Action(action), Owner(owner) {}

    // For the accessibility factory: an interface for a submenu's action,
    // null for any other object.
    static QAccessibleInterface* For(QObject* object);

    bool isValid() const override { return Action && Owner && Action->menu(); }
    QObject* object() const override { return Action; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(Owner); }
    QAccessibleInterface* child(int index) const override;
    int childCount() const override { return 1; }
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleActionInterface: it opens or closes its submenu.
    QStringList actionNames() const override { return {showMenuAction()}; }
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QAction> Action;
    QPointer<QMenu> Owner;
};

} // namespace tivaro
