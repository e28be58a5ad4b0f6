<?php
// A new Joomla site has no configuration.php yet and sends every visitor to its web installer.
if (!file_exists(__DIR__ . '/configuration.php')) {
    header('Location: installation/index.php');
    exit;
}
echo "Joomla site\n";
