<?php echo "Symfony on PHP ", PHP_MAJOR_VERSION, "\n";
