<?php echo "Drupal on PHP ", PHP_MAJOR_VERSION, "\n";
